// Safe access to an AdapterState: every index into the card's memories is bounded, so a state
// that holds nonsense (a foreign or damaged file) can never lead outside the record.
#pragma once

#include <cstdint>

#include "platform/adapter/adapter_state.h"
#include "platform/adapter/kinds.h"

namespace kf {

inline constexpr std::uint8_t kDefaultAttribute = 0x07;  // light grey on black
inline constexpr std::uint8_t kBlank = ' ';

class Adapter {
 public:
  explicit Adapter(AdapterState& state) : state_(&state) {}

  AdapterState& State() { return *state_; }
  const AdapterState& State() const { return *state_; }
  AdapterKind Kind() const;
  const KindTraits& Traits() const { return TraitsOf(Kind()); }

  // A freshly powered card of that kind in its power-on text mode: blank, light grey on
  // black, cursor top left.
  void PowerOn(AdapterKind kind);
  // BIOS mode set (AH=00h) for the text modes 0-3 and 7; returns false for any other.
  bool SetMode(std::uint8_t mode);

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
  // `keepAttr`; cells before the first or past the last of the screen are dropped.
  void WriteCells(long firstCell, const std::uint8_t* chars, std::size_t count, std::uint8_t attr,
                  bool keepAttr);

  // The BIOS cursor position of page 0, from 0.
  int CursorRow() const { return Bda8(kBdaCursorPos + 1); }
  int CursorCol() const { return Bda8(kBdaCursorPos); }
  void SetCursorPosition(int row, int col);

  std::uint8_t Plane2(std::size_t offset) const { return state_->plane2[offset % kPlane2Size]; }
  void SetPlane2(std::size_t offset, std::uint8_t value);
  // Byte offset of font block `block` in plane 2, as the card addresses it.
  std::size_t FontBlockBase(int block) const;
  int CharHeight() const;
  // The font block that draws a cell with attribute bit 3 clear (false) or set (true).
  int BlockForIntensity(bool intensity) const;
  // Writes glyph rows of a ROM font into a block, 32-byte stride, rest of each slot untouched.
  void WriteRomFont(int block, int height);

  // AH=01h: stores the shape in the BIOS data area and programs the CRTC, translating
  // CGA-style scan lines to the character height where the BIOS emulates the cursor.
  void SetCursorShape(std::uint8_t start, std::uint8_t end);
  // The scan lines the card draws the cursor on; false when it shows none.
  bool VisibleCursorLines(int& start, int& end) const;

  void Touch() { ++state_->generation; }

 private:
  std::size_t CellOffset(int row, int col) const;
  long DisplayedCells() const;
  AdapterState* state_;
  // The geometry DisplayedCells last worked out, so runs of direct writes skip the division.
  mutable std::uint32_t geometryKey_ = 0;
  mutable long displayedCells_ = 0;
};

void InitialiseAdapterState(AdapterState& state, AdapterKind kind);

}  // namespace kf
