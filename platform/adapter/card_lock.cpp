#include "platform/adapter/card_lock.h"

#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace kf {
namespace {

// A waiter looks at the holder this often; holders keep the lock for microseconds.
constexpr long kWaitSliceNs = 100'000'000;
// A held lock with no owner noted is a holder that died between the two stores, once it has
// been seen so for this many slices in a row.
constexpr std::uint32_t kOwnerlessSlices = 3;
// After this many slices a waiter says whom it waits for (a holder stopped with Ctrl-Z, say).
constexpr std::uint32_t kSlicesBeforeNotice = 30;

bool ProcessIsGone(std::uint32_t pid) {
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

CardLock::CardLock(AdapterState& state)
    : state_(&state), pid_(static_cast<std::uint32_t>(getpid())) {}

// The futex mutex of Drepper's "Futexes Are Tricky": kHeldWithWaiters tells the holder to
// wake one waiter when it lets go.
void CardLock::Wait(std::uint32_t seen) {
  std::uint32_t ownerless = 0, slices = 0;
  if (seen != kHeldWithWaiters) seen = Word().exchange(kHeldWithWaiters, std::memory_order_acquire);
  while (seen != kFree) {
    timespec slice{0, kWaitSliceNs};
    const long woken =
        syscall(SYS_futex, &state_->lockWord, FUTEX_WAIT, kHeldWithWaiters, &slice, nullptr, 0);
    if (woken != 0 && errno == ETIMEDOUT) {
      if (TakeOverFromTheDead(ownerless)) return;
      if (++slices == kSlicesBeforeNotice) NoteTheWait();
    }
    seen = Word().exchange(kHeldWithWaiters, std::memory_order_acquire);
  }
}

void CardLock::NoteTheWait() {
  char line[160];
  const int length =
      std::snprintf(line, sizeof line, "%s: waiting for process %u, which is using the card\n",
                    program_invocation_short_name,
                    static_cast<unsigned>(Owner().load(std::memory_order_relaxed)));
  if (length > 0) (void)!write(STDERR_FILENO, line, std::min<std::size_t>(length, sizeof line - 1));
}

void CardLock::Wake() { syscall(SYS_futex, &state_->lockWord, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

// True when this waiter now holds a lock whose holder is gone. One waiter wins the owner word;
// the others go on waiting for it.
bool CardLock::TakeOverFromTheDead(std::uint32_t& ownerless) {
  std::uint32_t owner = Owner().load(std::memory_order_relaxed);
  if (owner == 0) {
    if (++ownerless < kOwnerlessSlices) return false;
  } else {
    ownerless = 0;
    if (owner == pid_ || !ProcessIsGone(owner)) return false;
  }
  if (!Owner().compare_exchange_strong(owner, pid_, std::memory_order_relaxed)) return false;
  Word().exchange(kHeldWithWaiters, std::memory_order_acquire);
  return true;
}

}  // namespace kf
