#include "platform/adapter/adapter.h"

#include <algorithm>
#include <cstring>

#include "platform/adapter/rom_fonts.h"

namespace kf {
namespace {

constexpr int kMaxColumns = 80;
constexpr int kMaxRows = 64;
constexpr int kPowerOnRows = 25;
constexpr std::uint8_t kMonoMode = 7;
constexpr std::uint8_t kColourMode = 3;
constexpr std::uint8_t kCursorOffBits = 0x60;  // CH bits 6-5
constexpr std::uint8_t kCursorOffValue = 0x20;
constexpr std::uint8_t kCrtcCursorDisable = 0x20;
constexpr std::uint8_t kVideoControlPowerOn = 0x60;
constexpr std::uint8_t kSwitchesPowerOn = 0x09;

bool IsEgaClass(const KindTraits& traits) { return traits.answersEgaInfo || traits.fontServices; }

bool ModeAllowed(const KindTraits& traits, AdapterKind kind, std::uint8_t mode) {
  if (mode == kMonoMode)
    return traits.monochrome || kind == AdapterKind::kVga || kind == AdapterKind::kLegacy;
  return mode <= 3 && !traits.monochrome;
}

// CGA-style cursor lines (for an 8-line cell) as an IBM VGA BIOS maps them to the cell height.
void TranslateVgaCursor(int height, int& start, int& end) {
  const int last = height - 1;
  if (end < start) {
    if (end == 0) return;
    start = end;
    end = last;
    return;
  }
  const bool alreadyFits = start == last - 1 && end == last;
  if (alreadyFits || end <= 3) return;
  if (start + 2 < end) {
    if (start > 2) start = (last + 1) / 2;  // half block
    end = last;                             // else a full block from `start`
    return;
  }
  // An underline: keep its thickness, move it to the bottom of the cell.
  start = start - end + last;
  end = last;
  if (last > 12) {
    --start;
    --end;
  }
}

void TranslateEgaCursor(int& start, int& end) {
  if (start > 4) start += 5;
  if (end > 4) end += 5;
}

}  // namespace

void InitialiseAdapterState(AdapterState& state, AdapterKind kind) {
  std::memset(&state, 0, sizeof state);
  std::memcpy(state.magic, kAdapterMagic, sizeof state.magic);
  state.version = kAdapterVersion;
  state.size = sizeof state;
  Adapter(state).PowerOn(kind);
}

AdapterKind Adapter::Kind() const {
  return state_->kind < kAdapterKindCount ? static_cast<AdapterKind>(state_->kind)
                                          : AdapterKind::kVga;
}

void Adapter::PowerOn(AdapterKind kind) {
  const std::uint32_t generation = state_->generation;
  std::memset(state_->plane2, 0, sizeof state_->plane2);
  std::memset(state_->bda, 0, sizeof state_->bda);
  std::memset(state_->reserved, 0, sizeof state_->reserved);
  state_->kind = static_cast<std::uint8_t>(kind);
  state_->printScreenAllRows = 0;
  const KindTraits& traits = TraitsOf(kind);
  if (IsEgaClass(traits)) SetBda8(kBdaSwitches, kSwitchesPowerOn);
  SetMode(traits.monochrome ? kMonoMode : kColourMode);
  state_->generation = generation + 1;
}

bool Adapter::SetMode(std::uint8_t mode) {
  const KindTraits& traits = Traits();
  if (!ModeAllowed(traits, Kind(), mode)) return false;
  const bool mono = mode == kMonoMode;
  const int columns = mode < 2 ? 40 : kMaxColumns;
  const int height = traits.defaultHeight;
  state_->charMapSelect = 0;
  state_->charHeight = static_cast<std::uint8_t>(height);
  state_->displayedScanLines = traits.scanLines;
  state_->verticalDisplayEnd = static_cast<std::uint16_t>(kPowerOnRows * height - 1);
  state_->lineGraphics = 1;
  state_->blinkEnabled = 1;
  WriteRomFont(0, height);
  for (std::size_t i = 0; i < kTextMemorySize; i += 2) {
    state_->text[i] = kBlank;
    state_->text[i + 1] = kDefaultAttribute;
  }
  SetBda8(kBdaVideoMode, mode);
  SetBda16(kBdaColumns, static_cast<std::uint16_t>(columns));
  SetBda16(kBdaPageSize,
           static_cast<std::uint16_t>((kPowerOnRows * columns * 2 + 255) / 256 * 256));
  SetBda16(kBdaPageStart, 0);
  for (std::size_t page = 0; page < 8; ++page) SetBda16(kBdaCursorPos + 2 * page, 0);
  SetBda8(kBdaActivePage, 0);
  SetBda16(kBdaCrtcPort, mono ? 0x3B4 : 0x3D4);
  SetBda8(kBdaModeControl, mono ? 0x29 : 0x29);
  if (IsEgaClass(traits)) {
    SetBda8(kBdaRowsMinusOne, kPowerOnRows - 1);
    SetBda16(kBdaCharHeight, static_cast<std::uint16_t>(height));
    SetBda8(kBdaVideoControl, kVideoControlPowerOn);
  }
  if (mono)
    SetCursorShape(0x0B, 0x0C);
  else
    SetCursorShape(0x06, 0x07);
  Touch();
  return true;
}

std::uint8_t Adapter::Bda8(std::size_t offset) const { return state_->bda[offset % kBiosDataSize]; }

std::uint16_t Adapter::Bda16(std::size_t offset) const {
  return static_cast<std::uint16_t>(Bda8(offset) | Bda8(offset + 1) << 8);
}

void Adapter::SetBda8(std::size_t offset, std::uint8_t value) {
  state_->bda[offset % kBiosDataSize] = value;
  Touch();
}

void Adapter::SetBda16(std::size_t offset, std::uint16_t value) {
  SetBda8(offset, static_cast<std::uint8_t>(value));
  SetBda8(offset + 1, static_cast<std::uint8_t>(value >> 8));
}

int Adapter::Columns() const {
  const int columns = Bda16(kBdaColumns);
  return columns >= 1 && columns <= kMaxColumns ? columns : kMaxColumns;
}

int Adapter::CharHeight() const {
  const int height = state_->charHeight;
  return height >= 1 && height <= 32 ? height : 16;
}

int Adapter::TextRows() const {
  const int rows = (state_->verticalDisplayEnd + 1) / CharHeight();
  return std::clamp(rows, 1, kMaxRows);
}

bool Adapter::InScreen(int row, int col) const {
  return row >= 0 && col >= 0 && row < TextRows() && col < Columns();
}

std::size_t Adapter::CellOffset(int row, int col) const {
  const std::size_t cell = static_cast<std::size_t>(row * Columns() + col);
  return (Bda16(kBdaPageStart) + cell * 2) % kTextMemorySize & ~std::size_t{1};
}

std::uint8_t Adapter::CharAt(int row, int col) const {
  return InScreen(row, col) ? state_->text[CellOffset(row, col)] : kBlank;
}

std::uint8_t Adapter::AttrAt(int row, int col) const {
  return InScreen(row, col) ? state_->text[CellOffset(row, col) + 1] : kDefaultAttribute;
}

void Adapter::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (!InScreen(row, col)) return;
  const std::size_t at = CellOffset(row, col);
  state_->text[at] = ch;
  state_->text[at + 1] = attr;
  Touch();
}

void Adapter::PutChar(int row, int col, std::uint8_t ch) {
  if (!InScreen(row, col)) return;
  state_->text[CellOffset(row, col)] = ch;
  Touch();
}

long Adapter::DisplayedCells() const {
  const std::uint32_t key = static_cast<std::uint32_t>(state_->verticalDisplayEnd) << 16 |
                            static_cast<std::uint32_t>(state_->charHeight) << 8 | Bda8(kBdaColumns);
  if (key != geometryKey_ || displayedCells_ == 0) {
    geometryKey_ = key;
    displayedCells_ = static_cast<long>(TextRows()) * Columns();
  }
  return displayedCells_;
}

void Adapter::WriteCells(long firstCell, const std::uint8_t* chars, std::size_t count,
                         std::uint8_t attr, bool keepAttr) {
  const long cells = DisplayedCells();
  const long begin = std::max(firstCell, 0L);
  const long end = std::min(firstCell + static_cast<long>(count), cells);
  if (begin >= end) return;
  const std::size_t pageStart = Bda16(kBdaPageStart);
  for (long cell = begin; cell < end; ++cell) {
    const std::size_t at =
        (pageStart + static_cast<std::size_t>(cell) * 2) % kTextMemorySize & ~std::size_t{1};
    state_->text[at] = chars[cell - firstCell];
    if (!keepAttr) state_->text[at + 1] = attr;
  }
  Touch();
}

void Adapter::SetCursorPosition(int row, int col) {
  SetBda8(kBdaCursorPos, static_cast<std::uint8_t>(col));
  SetBda8(kBdaCursorPos + 1, static_cast<std::uint8_t>(row));
}

void Adapter::SetPlane2(std::size_t offset, std::uint8_t value) {
  state_->plane2[offset % kPlane2Size] = value;
  Touch();
}

std::size_t Adapter::FontBlockBase(int block) const {
  const int blocks = Traits().fontBlocks;
  if (blocks >= 8) return static_cast<std::size_t>(((block & 3) << 14) + ((block & 4) << 11));
  if (blocks >= 4) return static_cast<std::size_t>((block & 3) << 14);
  return 0;
}

int Adapter::BlockForIntensity(bool intensity) const {
  const int select = state_->charMapSelect;
  const int blocks = Traits().fontBlocks;
  if (blocks == 0) return 0;
  const int low = intensity ? (select >> 2) & 3 : select & 3;
  const int high = intensity ? (select >> 5) & 1 : (select >> 4) & 1;
  return blocks >= 8 ? high * 4 + low : low;
}

void Adapter::WriteRomFont(int block, int height) {
  const std::uint8_t* font = RomFontFor(height);
  const std::size_t base = FontBlockBase(block);
  for (std::size_t code = 0; code < 256; ++code)
    for (int line = 0; line < height; ++line)
      state_
          ->plane2[(base + code * kGlyphSlotBytes + static_cast<std::size_t>(line)) % kPlane2Size] =
          font[code * static_cast<std::size_t>(height) + static_cast<std::size_t>(line)];
  Touch();
}

void Adapter::SetCursorShape(std::uint8_t start, std::uint8_t end) {
  SetBda8(kBdaCursorShape, end);
  SetBda8(kBdaCursorShape + 1, start);
  int first = start & 0x1F;
  int last = end & 0x1F;
  bool hidden = (start & kCursorOffBits) == kCursorOffValue;
  const bool emulate = !(Bda8(kBdaVideoControl) & kNoCursorEmulationBit) && VideoMode() <= 3 &&
                       start < 0x20 && end < 0x20;
  if (!hidden && emulate) {
    switch (Traits().cursorEmulation) {
      case CursorEmulation::kVga:
        TranslateVgaCursor(CharHeight(), first, last);
        break;
      case CursorEmulation::kEga:
        TranslateEgaCursor(first, last);
        break;
      case CursorEmulation::kNone:
        break;
    }
  }
  state_->cursorStartReg =
      static_cast<std::uint8_t>((first & 0x1F) | (hidden ? kCrtcCursorDisable : 0));
  state_->cursorEndReg = static_cast<std::uint8_t>(last & 0x1F);
  Touch();
}

bool Adapter::VisibleCursorLines(int& start, int& end) const {
  if (state_->cursorStartReg & kCrtcCursorDisable) return false;
  start = state_->cursorStartReg & 0x1F;
  end = state_->cursorEndReg & 0x1F;
  if (start > end || start >= CharHeight()) return false;
  end = std::min(end, CharHeight() - 1);
  return true;
}

}  // namespace kf
