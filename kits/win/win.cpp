#include "kits/win/win.h"

#include <new>

#include "platform/common/cp437.h"

namespace kf {

void Win::GotoXYAbs(int col, int row) {
  if (col < 1 || row < 1 || col > adapter_.Columns() || row > crt_.ScreenRows()) return;
  adapter_.SetCursorPosition(row - 1, col - 1);
}

CursorState Win::CursorQuery() const {
  CursorState cursor;
  cursor.col = adapter_.CursorCol() + 1;
  cursor.row = adapter_.CursorRow() + 1;
  const std::uint16_t shape = adapter_.Bda16(kBdaCursorShape);
  cursor.start = shape >> 8;
  cursor.end = shape & 0xFF;
  return cursor;
}

void Win::SetCursorShape(int start, int end) {
  kf::SetCursorShape(adapter_, static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(end));
}

std::uint8_t Win::ReadKeyCode() {
  for (;;) {
    const TypedKey key = ReadTypedKey();
    if (key.code != 0 || !key.character) return key.code;  // else a character without a code
  }
}

TypedKey Win::ReadTypedKey() {
  constexpr std::uint8_t kFirstPrintable = 32, kDelete = 127;
  for (;;) {
    const KeyEvent event = crt_.ReadKeyEvent();
    if (event.IsPointer()) continue;  // a place on the screen is no key code
    if (event.mouse != 0) return {event.mouse, std::nullopt};
    if (event.text != 0) return {event.ch, event.text};
    if (event.ch >= kFirstPrintable && event.ch != kDelete)
      return {event.ch, Cp437ToUnicode(event.ch)};
    if (event.ch != 0) return {event.ch, std::nullopt};
    return {static_cast<std::uint8_t>(kExtendedKeyBase + (event.scan & 0x7F)), std::nullopt};
  }
}

void Win::FastWrite(int col, int row, std::uint8_t attr, std::string_view text) {
  crt_.FastWrite(text, row, col, attr);
}

std::uint8_t Win::MessageLine(int col, int row, std::uint8_t fg, std::uint8_t bg,
                              std::string_view text) {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> saved;
  const int columns = crt_.ScreenColumns();
  const long start = static_cast<long>(row - 1) * columns + (col - 1);
  auto cellOf = [&](std::size_t i, int& r, int& c) {
    const long cell = start + static_cast<long>(i);
    r = cell < 0 ? -1 : static_cast<int>(cell / columns);
    c = cell < 0 ? -1 : static_cast<int>(cell % columns);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    int r, c;
    cellOf(i, r, c);
    saved.emplace_back(adapter_.CharAt(r, c), adapter_.AttrAt(r, c));
  }
  FastWrite(col, row, static_cast<std::uint8_t>((bg & 0x0F) << 4 | (fg & 0x0F)), text);
  const std::uint8_t key = ReadKeyCode();
  for (std::size_t i = 0; i < text.size(); ++i) {
    int r, c;
    cellOf(i, r, c);
    adapter_.PutCell(r, c, saved[i].first, saved[i].second);
  }
  return key;
}

bool Win::SaveScreen(int slot) {
  slots_.erase(slot);  // a failed save must not leave an older screen to restore
  if (!slotMemory_) return false;
  Slot saved;
  const int rows = crt_.ScreenRows();
  try {
    saved.cells.reserve(static_cast<std::size_t>(rows * kSlotColumns * 2));
  } catch (const std::bad_alloc&) {
    return false;
  }
  CardAccess whole(adapter_);  // the screen as no other program's service left it half done
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < kSlotColumns; ++col) {
      saved.cells.push_back(adapter_.CharAt(row, col));
      saved.cells.push_back(adapter_.AttrAt(row, col));
    }
  saved.cursor = CursorQuery();
  slots_[slot] = std::move(saved);
  return true;
}

void Win::RestoreScreen(int slot) {
  const auto found = slots_.find(slot);
  if (found == slots_.end()) return;
  const Slot& saved = found->second;
  const int rows = static_cast<int>(saved.cells.size() / (kSlotColumns * 2));
  CardAccess whole(adapter_);  // one write of the whole screen, as other programs see it
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < kSlotColumns; ++col) {
      const std::size_t at = static_cast<std::size_t>((row * kSlotColumns + col) * 2);
      adapter_.PutCell(row, col, saved.cells[at], saved.cells[at + 1]);
    }
  GotoXYAbs(saved.cursor.col, saved.cursor.row);
  SetCursorShape(saved.cursor.start, saved.cursor.end);
}

}  // namespace kf
