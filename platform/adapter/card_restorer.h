// What a program changed on a card it shares, put back when it ends: only the bytes it stored
// itself, and of those only the ones no other program has changed since, so the others' work
// on the card meanwhile stays. The lock and the record's header are never written: a copy of
// them would leave the lock held in the name of whoever held it at the start, or free the
// lock another program holds at the end.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/adapter/adapter_state.h"

namespace kf {

class CardRestorer final : public CardWriteWatcher {
 public:
  // Bytes of the card's record that may be put back.
  struct Part {
    std::size_t offset;
    std::size_t size;
  };
  static Part Everything() { return {0, sizeof(AdapterState)}; }
  static Part FontBlock(const Adapter& card, int block);
  static Part BlockSpecifier();

  // Watches `card` from now on; the card as it is now is what is put back.
  CardRestorer(Adapter& card, std::vector<Part> parts);
  ~CardRestorer();  // stops watching; puts nothing back
  CardRestorer(const CardRestorer&) = delete;
  CardRestorer& operator=(const CardRestorer&) = delete;

  // Under the card's lock, as any service writes it.
  void PutBack();
  // For a signal handler: plain stores, and no lock taken. The signal may come while this
  // program waits for the lock (its count of holds already raised) or holds it in the middle
  // of a service; taking or letting go of it here could free another program's lock or leave
  // this one's held for ever, whereas a store racing another program's service at worst
  // spoils a cell that program draws again. A holder that dies is taken over by the waiters.
  static void PutBackOnSignal(void* self) { static_cast<CardRestorer*>(self)->PutBackBytes(); }

  void Wrote(const AdapterState& state, std::size_t offset, std::size_t count,
             std::size_t stride) override;

 private:
  void PutBackBytes();

  Adapter& card_;
  std::vector<Part> parts_;
  std::unique_ptr<AdapterState> found_;
  // What this program last stored at each byte, and whether it stored there at all.
  std::unique_ptr<std::uint8_t[]> left_;
  std::unique_ptr<bool[]> stored_;
  CardWriteWatcher* watchedBefore_;
};

enum class CardAtTheEnd { kPutBack, kLeave };

// A restorer bound to the program's handler of ending signals (`OnSignal`, made from an action
// and its context), so that a signal that ends the program puts the card back too; on the
// other ways out (an end, an error, Ctrl-Break, all of which unwind) it is put back when
// `atTheEnd` says so. The registration is made last and undone first, so no signal finds the
// restorer half made or already gone.
template <class OnSignal>
class CardKeeper {
 public:
  CardKeeper(Adapter& card, std::vector<CardRestorer::Part> parts, CardAtTheEnd atTheEnd)
      : restorer_(card, std::move(parts)),
        atTheEnd_(atTheEnd),
        onSignal_(CardRestorer::PutBackOnSignal, &restorer_) {}
  ~CardKeeper() {
    if (atTheEnd_ == CardAtTheEnd::kPutBack) restorer_.PutBack();
  }
  CardKeeper(const CardKeeper&) = delete;
  CardKeeper& operator=(const CardKeeper&) = delete;

 private:
  CardRestorer restorer_;
  CardAtTheEnd atTheEnd_;
  OnSignal onSignal_;
};

}  // namespace kf
