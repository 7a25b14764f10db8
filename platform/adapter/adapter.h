// The emulated card: its registers and memories (text memory, plane 2, the BIOS data area it
// shares with the BIOS) over an AdapterState. It models hardware only; what the BIOS makes of
// it (mode sets, cursor emulation, row recalculation) lives in the BIOS. Every index into the
// memories is bounded, so a state that holds nonsense (a foreign or damaged file) can never
// lead outside the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/adapter/adapter_state.h"
#include "platform/adapter/card_lock.h"
#include "platform/adapter/kinds.h"

namespace kf {

inline constexpr std::uint8_t kDefaultAttribute = 0x07;  // light grey on black
inline constexpr std::uint8_t kBlank = ' ';

// Told of each store a program makes into the card's record through an adapter: `count`
// bytes every `stride` from `offset` within the record, as they now stand.
class CardWriteWatcher {
 public:
  virtual void Wrote(const AdapterState& state, std::size_t offset, std::size_t count,
                     std::size_t stride) = 0;

 protected:
  ~CardWriteWatcher() = default;
};

class Adapter {
 public:
  // `lock` keeps the card's services apart from other programs that share it; a card used by
  // one program alone needs none.
  explicit Adapter(AdapterState& state, CardLock* lock = nullptr) : state_(&state), lock_(lock) {}

  AdapterState& State() { return *state_; }
  const AdapterState& State() const { return *state_; }
  CardLock* Lock() const { return lock_; }
  // Null for none; the one watched before is given back, for a watcher to pass stores on.
  CardWriteWatcher* Watch(CardWriteWatcher* watcher) {
    CardWriteWatcher* before = watcher_;
    watcher_ = watcher;
    return before;
  }
  AdapterKind Kind() const;
  const KindTraits& Traits() const { return TraitsOf(Kind()); }

  // The hardware side of power-on: a card of that kind with its memories cleared.
  void Install(AdapterKind kind);

  // Memory at segment 0040h, which the BIOS keeps and programs read.
  std::uint8_t Bda8(std::size_t offset) const;
  std::uint16_t Bda16(std::size_t offset) const;
  void SetBda8(std::size_t offset, std::uint8_t value);
  void SetBda16(std::size_t offset, std::uint16_t value);

  std::uint8_t VideoMode() const { return Bda8(kBdaVideoMode); }
  int Columns() const;   // text columns of the current mode, 1 to 80
  int TextRows() const;  // rows the card displays with the current character height

  // Cells of the displayed page, rows and columns from 0; cells outside the screen read as
  // blanks and take no writes.
  bool InScreen(int row, int col) const;
  std::uint8_t CharAt(int row, int col) const;
  std::uint8_t AttrAt(int row, int col) const;
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
  void PutChar(int row, int col, std::uint8_t ch);
  // Stores `count` characters into consecutive cells from cell number `firstCell` (row *
  // columns + column, from 0), each with `attr`, or keeping each cell's attribute when
  // `keepAttr`; cells before the first or past the last of the screen are dropped. The run is
  // one write as other programs see it.
  void WriteCells(long firstCell, const std::uint8_t* chars, std::size_t count, std::uint8_t attr,
                  bool keepAttr);
  // Every cell of text memory, all pages.
  void FillTextMemory(std::uint8_t ch, std::uint8_t attr);

  // The BIOS cursor position of page 0, from 0.
  int CursorRow() const { return Bda8(kBdaCursorPos + 1); }
  int CursorCol() const { return Bda8(kBdaCursorPos); }
  void SetCursorPosition(int row, int col);

  std::uint8_t Plane2(std::size_t offset) const { return state_->plane2[offset % kPlane2Size]; }
  void SetPlane2(std::size_t offset, std::uint8_t value);
  // `count` bytes into plane 2 from `offset` on, wrapping at its end.
  void WritePlane2(std::size_t offset, const std::uint8_t* bytes, std::size_t count);
  // Byte offset of font block `block` in plane 2, as the card addresses it.
  std::size_t FontBlockBase(int block) const;
  // The font block that draws a cell with attribute bit 3 clear (false) or set (true).
  int BlockForIntensity(bool intensity) const;

  // Sequencer register 3, the character map select.
  void SetCharMapSelect(std::uint8_t value);
  // The CRTC's character height (maximum scan line + 1) and last displayed scan line.
  int CharHeight() const;
  void SetCharHeight(int height);
  void SetVerticalDisplayEnd(int lastScanLine);
  void SetDisplayedScanLines(int lines);
  // CRTC 0Ah and 0Bh as written: start line with bit 5 turning the cursor off, end line.
  void SetCursorRegisters(std::uint8_t start, std::uint8_t end);
  // The scan lines the card draws the cursor on; false when it shows none.
  bool VisibleCursorLines(int& start, int& end) const;
  // Attribute controller mode bits: the 9th dot repeating the 8th for C0h-DFh; attribute bit
  // 7 blinking instead of brightening the background.
  void SetLineGraphics(bool on);
  void SetBlinkEnabled(bool on);
  // The BIOS's own note that print-screen covers all rows.
  void SetPrintScreenAllRows(bool on);

  void Touch() { ++state_->generation; }

 private:
  std::size_t CellOffset(int row, int col) const;
  // Rows times columns, worked out again only when the geometry changed: runs of direct
  // writes come by the million and the geometry seldom changes.
  long DisplayedCells() const {
    const AdapterState& s = *state_;
    const std::uint64_t key = std::uint64_t{s.verticalDisplayEnd} << 32 |
                              std::uint64_t{s.charHeight} << 16 |
                              std::uint64_t{s.bda[kBdaColumns + 1]} << 8 | s.bda[kBdaColumns];
    return key == geometryKey_ ? displayedCells_ : RecountCells(key);
  }
  long RecountCells(std::uint64_t key) const;
  void Wrote(const void* at, std::size_t count, std::size_t stride = 1) {
    if (watcher_ != nullptr)
      watcher_->Wrote(*state_,
                      static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) -
                                               reinterpret_cast<std::uint8_t*>(state_)),
                      count, stride);
  }
  void WrotePlane2(std::size_t offset, std::size_t count);
  AdapterState* state_;
  CardLock* lock_;
  CardWriteWatcher* watcher_ = nullptr;
  // The geometry RecountCells last worked out (no geometry has key ~0).
  mutable std::uint64_t geometryKey_ = ~std::uint64_t{0};
  mutable long displayedCells_ = 0;
};

// Holds the card's lock, when it has one, while in scope.
class CardAccess {
 public:
  explicit CardAccess(const Adapter& adapter) : lock_(adapter.Lock()) {
    if (lock_ != nullptr) lock_->Acquire();
  }
  ~CardAccess() {
    if (lock_ != nullptr) lock_->Release();
  }
  CardAccess(const CardAccess&) = delete;
  CardAccess& operator=(const CardAccess&) = delete;

 private:
  CardLock* lock_;
};

// A copy of the card's whole state that no service is halfway through.
void CopyCardState(const Adapter& card, AdapterState& into);

// A fresh record (magic, version, size) holding a card of that kind as the BIOS powers it on.
void InitialiseAdapterState(AdapterState& state, AdapterKind kind);

}  // namespace kf
