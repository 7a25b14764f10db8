// The lock that makes each video service and each run of direct writes whole with respect to
// the other programs sharing a card: a word in the card's own record, taken with one atomic
// operation when nobody else holds it (runs of direct writes come by the million), waited
// for with a futex otherwise. A holder that died (killed while it held the lock) is noticed
// by its process id and the lock taken over, so nobody waits for ever.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/adapter/adapter_state.h"

namespace kf {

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
    Owner().store(pid_, std::memory_order_relaxed);
  }
  void Release() {
    if (--depth_ > 0) return;
    Owner().store(0, std::memory_order_relaxed);
    if (Word().exchange(kFree, std::memory_order_release) == kHeldWithWaiters) Wake();
  }

 private:
  static constexpr std::uint32_t kFree = 0, kHeld = 1, kHeldWithWaiters = 2;
  std::atomic_ref<std::uint32_t> Word() { return std::atomic_ref<std::uint32_t>(state_->lockWord); }
  std::atomic_ref<std::uint32_t> Owner() {
    return std::atomic_ref<std::uint32_t>(state_->lockOwner);
  }
  void Wait(std::uint32_t seen);
  void Wake();
  void NoteTheWait();
  bool TakeOverFromTheDead(std::uint32_t& ownerless);

  AdapterState* state_;
  std::uint32_t pid_;
  int depth_ = 0;
};

}  // namespace kf
