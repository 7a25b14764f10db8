// The lock that makes each video service and each run of direct writes whole with respect to
// the other programs sharing a card: a word in the card's own record, taken with one atomic
// operation when nobody else holds it (runs of direct writes come by the million), waited
// for with a futex otherwise. The holder is recorded by process id and start time, so a
// holder that died (killed while it held the lock), or a process that merely has the holder's
// id now, is told from the holder itself and the lock taken over: nobody waits for ever.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "platform/adapter/adapter_state.h"

namespace kf {

// The holder word for process `pid`: its id in the low half, the low 32 bits of its start
// time in clock ticks after boot in the high half (all ones when that cannot be read).
std::uint64_t LockHolderFor(pid_t pid);

class CardLock {
 public:
  explicit CardLock(AdapterState& state);
  CardLock(const CardLock&) = delete;
  CardLock& operator=(const CardLock&) = delete;

  // Taken again by its holder it only counts, so a service may call others.
  void Acquire() {
    if (depth_++ > 0) return;
    std::uint32_t expected = kFree;
    if (!Word().compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) Wait(expected);
    Holder().store(self_, std::memory_order_relaxed);
  }
  void Release() {
    if (--depth_ > 0) return;
    Holder().store(0, std::memory_order_relaxed);
    if (Word().exchange(kFree, std::memory_order_release) == kHeldWithWaiters) Wake();
  }

 private:
  static constexpr std::uint32_t kFree = 0, kHeld = 1, kHeldWithWaiters = 2;
  // Other processes see the same words: only lock-free atomics work across a shared mapping.
  static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free);
  static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free);
  std::atomic_ref<std::uint32_t> Word() { return std::atomic_ref<std::uint32_t>(state_->lockWord); }
  std::atomic_ref<std::uint64_t> Holder() {
    return std::atomic_ref<std::uint64_t>(state_->lockHolder);
  }
  void Wait(std::uint32_t seen);
  void Wake();
  void NoteTheWait();
  bool TakeOverFromTheDead(std::uint32_t& unrecorded);

  AdapterState* state_;
  std::uint64_t self_;
  int depth_ = 0;
};

}  // namespace kf
