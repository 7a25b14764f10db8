#include "platform/adapter/adapter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace kf {
namespace {

constexpr int kMaxColumns = 80;
constexpr int kMaxCharHeight = 32;  // CRTC 09h holds maximum scan line 0-31
constexpr int kFallbackCharHeight = 16;
// As many rows of the widest mode as text memory holds.
constexpr int kMaxRows = static_cast<int>(kTextMemorySize / (2 * kMaxColumns));
constexpr std::uint8_t kCrtcCursorDisable = 0x20;  // CRTC 0Ah bit 5
constexpr std::uint8_t kCrtcLineMask = 0x1F;

// `count` characters into the character bytes of the cells at `to`, four in a step: the
// attribute bytes between them are not touched, not even rewritten.
void StoreChars(std::uint8_t* to, const std::uint8_t* chars, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    to[2 * i] = chars[i];
    to[2 * i + 2] = chars[i + 1];
    to[2 * i + 4] = chars[i + 2];
    to[2 * i + 6] = chars[i + 3];
  }
  for (; i < count; ++i) to[2 * i] = chars[i];
}

// `count` cells at `to`: the characters, each with `attr`. Eight cells are made at once in one
// 16-byte store (character in the low byte of each cell); the last eight of a longer run may
// overlap those before, which stores the same cells again.
void StoreCells(std::uint8_t* to, const std::uint8_t* chars, std::size_t count, std::uint8_t attr) {
#if defined(__SSE2__)
  constexpr std::size_t kCellsAtOnce = 8;
  if (count >= kCellsAtOnce) {
    const __m128i attrs = _mm_set1_epi8(static_cast<char>(attr));
    auto eight = [&](std::size_t i) {
      const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i), _mm_unpacklo_epi8(c, attrs));
    };
    for (std::size_t i = 0; i + kCellsAtOnce <= count; i += kCellsAtOnce) eight(i);
    if (count % kCellsAtOnce != 0) eight(count - kCellsAtOnce);
    return;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) {
    to[2 * i] = chars[i];
    to[2 * i + 1] = attr;
  }
}

}  // namespace

AdapterKind Adapter::Kind() const {
  return state_->kind < kAdapterKindCount ? static_cast<AdapterKind>(state_->kind)
                                          : AdapterKind::kVga;
}

void Adapter::Install(AdapterKind kind) {
  std::memset(state_->plane2, 0, sizeof state_->plane2);
  std::memset(state_->bda, 0, sizeof state_->bda);
  std::memset(state_->reserved, 0, sizeof state_->reserved);
  state_->kind = static_cast<std::uint8_t>(kind);
  state_->printScreenAllRows = 0;
  Wrote(state_->plane2, sizeof state_->plane2);
  Wrote(state_->bda, sizeof state_->bda);
  Wrote(&state_->kind, 1);
  Wrote(&state_->printScreenAllRows, 1);
  Touch();
}

std::uint8_t Adapter::Bda8(std::size_t offset) const { return state_->bda[offset % kBiosDataSize]; }

std::uint16_t Adapter::Bda16(std::size_t offset) const {
  return static_cast<std::uint16_t>(Bda8(offset) | Bda8(offset + 1) << 8);
}

void Adapter::SetBda8(std::size_t offset, std::uint8_t value) {
  state_->bda[offset % kBiosDataSize] = value;
  Wrote(&state_->bda[offset % kBiosDataSize], 1);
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
  return height >= 1 && height <= kMaxCharHeight ? height : kFallbackCharHeight;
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
  Wrote(&state_->text[at], 2);
  Touch();
}

void Adapter::PutChar(int row, int col, std::uint8_t ch) {
  if (!InScreen(row, col)) return;
  const std::size_t at = CellOffset(row, col);
  state_->text[at] = ch;
  Wrote(&state_->text[at], 1);
  Touch();
}

long Adapter::RecountCells(std::uint64_t key) const {
  geometryKey_ = key;
  displayedCells_ = static_cast<long>(TextRows()) * Columns();
  return displayedCells_;
}

void CopyCardState(const Adapter& card, AdapterState& into) {
  CardAccess whole(card);
  std::memcpy(&into, &card.State(), sizeof into);
}

// The state is read once into locals: stores through the byte pointer could otherwise alias
// it and make every cell reload it. The run is stored in at most two pieces, the cells up to
// the end of text memory and those wrapped round to its start, so no cell pays for the wrap.
void Adapter::WriteCells(long firstCell, const std::uint8_t* chars, std::size_t count,
                         std::uint8_t attr, bool keepAttr) {
  CardAccess whole(*this);
  AdapterState& state = *state_;
  const long cells = DisplayedCells();
  const long begin = std::max(firstCell, 0L);
  const long end = std::min(firstCell + static_cast<long>(count), cells);
  if (begin >= end) return;
  std::uint8_t* const text = state.text;
  const std::size_t pageStart = state.bda[kBdaPageStart] | state.bda[kBdaPageStart + 1] << 8;
  std::size_t at =
      (pageStart + static_cast<std::size_t>(begin) * 2) % kTextMemorySize & ~std::size_t{1};
  const std::uint8_t* from = chars + (begin - firstCell);
  std::size_t left = static_cast<std::size_t>(end - begin);
  while (left > 0) {
    const std::size_t piece = std::min(left, (kTextMemorySize - at) / 2);
    if (keepAttr)
      StoreChars(text + at, from, piece);
    else
      StoreCells(text + at, from, piece, attr);
    if (keepAttr)
      Wrote(text + at, piece, 2);
    else
      Wrote(text + at, 2 * piece);
    from += piece;
    left -= piece;
    at = 0;
  }
  ++state.generation;
}

void Adapter::FillTextMemory(std::uint8_t ch, std::uint8_t attr) {
  for (std::size_t i = 0; i < kTextMemorySize; i += 2) {
    state_->text[i] = ch;
    state_->text[i + 1] = attr;
  }
  Wrote(state_->text, kTextMemorySize);
  Touch();
}

void Adapter::SetCursorPosition(int row, int col) {
  SetBda8(kBdaCursorPos, static_cast<std::uint8_t>(col));
  SetBda8(kBdaCursorPos + 1, static_cast<std::uint8_t>(row));
}

void Adapter::SetPlane2(std::size_t offset, std::uint8_t value) {
  state_->plane2[offset % kPlane2Size] = value;
  WrotePlane2(offset, 1);
  Touch();
}

void Adapter::WritePlane2(std::size_t offset, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) state_->plane2[(offset + i) % kPlane2Size] = bytes[i];
  WrotePlane2(offset, count);
  Touch();
}

// In at most two pieces, the bytes up to the end of plane 2 and those wrapped round.
void Adapter::WrotePlane2(std::size_t offset, std::size_t count) {
  if (watcher_ == nullptr) return;
  const std::size_t at = offset % kPlane2Size;
  const std::size_t all = std::min(count, kPlane2Size);
  const std::size_t first = std::min(all, kPlane2Size - at);
  Wrote(&state_->plane2[at], first);
  if (all > first) Wrote(state_->plane2, all - first);
}

// VGA blocks 0-3 are 16 KB apart with 4-7 between them (bases 0000h 4000h 8000h C000h, then
// 2000h 6000h A000h E000h); an EGA has blocks 0-3 only.
std::size_t Adapter::FontBlockBase(int block) const {
  const int blocks = Traits().fontBlocks;
  if (blocks >= 8) return static_cast<std::size_t>(((block & 3) << 14) + ((block & 4) << 11));
  if (blocks >= 4) return static_cast<std::size_t>((block & 3) << 14);
  return 0;
}

// Sequencer register 3: bits 4,1,0 pick the block for attribute bit 3 clear, bits 5,3,2 for
// bit 3 set; an EGA uses bits 0-3 only.
int Adapter::BlockForIntensity(bool intensity) const {
  const int select = state_->charMapSelect;
  const int blocks = Traits().fontBlocks;
  if (blocks == 0) return 0;
  const int low = intensity ? (select >> 2) & 3 : select & 3;
  const int high = intensity ? (select >> 5) & 1 : (select >> 4) & 1;
  return blocks >= 8 ? high * 4 + low : low;
}

void Adapter::SetCharMapSelect(std::uint8_t value) {
  state_->charMapSelect = value;
  Wrote(&state_->charMapSelect, 1);
  Touch();
}

void Adapter::SetCharHeight(int height) {
  state_->charHeight = static_cast<std::uint8_t>(height);
  Wrote(&state_->charHeight, 1);
  Touch();
}

void Adapter::SetVerticalDisplayEnd(int lastScanLine) {
  state_->verticalDisplayEnd = static_cast<std::uint16_t>(lastScanLine);
  Wrote(&state_->verticalDisplayEnd, sizeof state_->verticalDisplayEnd);
  Touch();
}

void Adapter::SetDisplayedScanLines(int lines) {
  state_->displayedScanLines = static_cast<std::uint16_t>(lines);
  Wrote(&state_->displayedScanLines, sizeof state_->displayedScanLines);
  Touch();
}

void Adapter::SetCursorRegisters(std::uint8_t start, std::uint8_t end) {
  state_->cursorStartReg = start;
  state_->cursorEndReg = end;
  Wrote(&state_->cursorStartReg, 1);
  Wrote(&state_->cursorEndReg, 1);
  Touch();
}

bool Adapter::VisibleCursorLines(int& start, int& end) const {
  if (state_->cursorStartReg & kCrtcCursorDisable) return false;
  start = state_->cursorStartReg & kCrtcLineMask;
  end = state_->cursorEndReg & kCrtcLineMask;
  if (start > end || start >= CharHeight()) return false;
  end = std::min(end, CharHeight() - 1);
  return true;
}

void Adapter::SetLineGraphics(bool on) {
  state_->lineGraphics = on ? 1 : 0;
  Wrote(&state_->lineGraphics, 1);
  Touch();
}

void Adapter::SetBlinkEnabled(bool on) {
  state_->blinkEnabled = on ? 1 : 0;
  Wrote(&state_->blinkEnabled, 1);
  Touch();
}

void Adapter::SetPrintScreenAllRows(bool on) {
  state_->printScreenAllRows = on ? 1 : 0;
  Wrote(&state_->printScreenAllRows, 1);
  Touch();
}

}  // namespace kf
