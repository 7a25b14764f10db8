#include "platform/adapter/card_lock.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kf {
namespace {

// A waiter looks at the holder this often; holders keep the lock for microseconds.
constexpr long kWaitSliceNs = 100'000'000;
// A held lock with no holder noted is a taker that died between the two stores, once it has
// been seen so for this many slices in a row.
constexpr std::uint32_t kUnrecordedSlices = 3;
// After this many slices a waiter says whom it waits for (a holder stopped with Ctrl-Z, say).
constexpr std::uint32_t kSlicesBeforeNotice = 30;

constexpr int kHalfBits = 32;
constexpr std::uint32_t kStartUnknown = 0xFFFF'FFFF;
// proc(5): the start time is field 22 of /proc/PID/stat, the state field 3, both after the
// command name in parentheses, which may itself hold blanks and parentheses.
constexpr int kStateField = 3, kStartTimeField = 22;
constexpr std::size_t kStatBytes = 1024;

std::uint32_t PidOf(std::uint64_t holder) { return static_cast<std::uint32_t>(holder); }
std::uint32_t StartOf(std::uint64_t holder) {
  return static_cast<std::uint32_t>(holder >> kHalfBits);
}

struct ProcessLook {
  bool seen = false;  // /proc/PID/stat could be read
  bool zombie = false;
  std::uint32_t start = kStartUnknown;
};

ProcessLook LookAt(pid_t pid) {
  ProcessLook look;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return look;
  char text[kStatBytes];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return look;
  text[got] = '\0';
  const char* at = std::strrchr(text, ')');
  if (at == nullptr) return look;
  ++at;  // the blank before field 3
  for (int field = kStateField; field < kStartTimeField && at != nullptr; ++field) {
    if (field == kStateField) look.zombie = at[1] == 'Z' || at[1] == 'X';
    at = std::strchr(at + 1, ' ');
  }
  if (at == nullptr) return look;
  look.seen = true;
  look.start = static_cast<std::uint32_t>(std::strtoull(at + 1, nullptr, 10));
  return look;
}

// Gone: no such process, one that has ended and waits to be reaped, or a process that now has
// the holder's id but started at another time. Where /proc tells nothing (not mounted, or
// hiding other users' processes) the process id alone decides, as kill sees it.
bool HolderIsGone(std::uint64_t holder) {
  const std::uint32_t pid = PidOf(holder);
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return true;  // no process has it
  const ProcessLook look = LookAt(static_cast<pid_t>(pid));
  if (!look.seen) return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  if (look.zombie) return true;
  return StartOf(holder) != kStartUnknown && StartOf(holder) != look.start;
}

}  // namespace

std::uint64_t LockHolderFor(pid_t pid) {
  const ProcessLook look = LookAt(pid);
  return std::uint64_t{look.start} << kHalfBits | static_cast<std::uint32_t>(pid);
}

CardLock::CardLock(AdapterState& state) : state_(&state), self_(LockHolderFor(getpid())) {}

// The futex mutex of Drepper's "Futexes Are Tricky": kHeldWithWaiters tells the holder to
// wake one waiter when it lets go.
void CardLock::Wait(std::uint32_t seen) {
  std::uint32_t unrecorded = 0, slices = 0;
  if (seen != kHeldWithWaiters) seen = Word().exchange(kHeldWithWaiters, std::memory_order_acquire);
  while (seen != kFree) {
    timespec slice{0, kWaitSliceNs};
    const long woken =
        syscall(SYS_futex, &state_->lockWord, FUTEX_WAIT, kHeldWithWaiters, &slice, nullptr, 0);
    if (woken != 0 && errno == ETIMEDOUT) {
      if (TakeOverFromTheDead(unrecorded)) return;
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
                    static_cast<unsigned>(PidOf(Holder().load(std::memory_order_relaxed))));
  if (length > 0) (void)!write(STDERR_FILENO, line, std::min<std::size_t>(length, sizeof line - 1));
}

void CardLock::Wake() { syscall(SYS_futex, &state_->lockWord, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

// True when this waiter now holds a lock whose holder is gone. The holder word changes in one
// step, so of several waiters one wins it and the others go on waiting for the winner; a word
// not yet written is a taker between its two stores, given a few slices before it counts as dead.
bool CardLock::TakeOverFromTheDead(std::uint32_t& unrecorded) {
  std::uint64_t holder = Holder().load(std::memory_order_relaxed);
  if (holder == 0) {
    if (++unrecorded < kUnrecordedSlices) return false;
  } else {
    unrecorded = 0;
    if (holder == self_ || !HolderIsGone(holder)) return false;
  }
  if (!Holder().compare_exchange_strong(holder, self_, std::memory_order_relaxed)) return false;
  Word().exchange(kHeldWithWaiters, std::memory_order_acquire);
  return true;
}

}  // namespace kf
