#include "kits/crt/crt.h"

#include <algorithm>
#include <string>

#include "platform/dos/dos.h"

namespace kf {
namespace {

constexpr std::uint8_t kCr = 13, kLf = 10, kBs = 8;
constexpr std::uint16_t kColourUnderline = 0x0607;
constexpr std::uint16_t kMonoUnderline = 0x0B0C;
constexpr std::uint16_t kBrokenCursorWord = 0x0067;

struct CursorLines {
  std::uint8_t first, last;
};
constexpr CursorLines kTallCursor{5, 7};
constexpr CursorLines kColourCursor{6, 7};
constexpr CursorLines kMonoCursor{11, 12};

}  // namespace

void Crt::Start() {
  startMode_ = GetVideoMode(adapter_);
  screenColumns_ = GetVideoColumns(adapter_);
  if (screenColumns_ < 1 || screenColumns_ > 80) screenColumns_ = 80;
  Classify();
  windLeft_ = 1;
  windTop_ = 1;
  windRight_ = screenColumns_;
  windBottom_ = screenRows_;
  textAttr_ = adapter_.AttrAt(adapter_.CursorRow(), adapter_.CursorCol()) & ~kAttrBlinkBit;
  const std::uint16_t shape = adapter_.Bda16(kBdaCursorShape);
  if (startMode_ == kMonochromeMode && shape == kColourUnderline)
    adapter_.SetBda16(kBdaCursorShape, kMonoUnderline);
  else if (shape == kBrokenCursorWord)
    adapter_.SetBda16(kBdaCursorShape, kColourUnderline);
  pendingScan_ = -1;
  checkBreak = true;
}

void Crt::Classify() {
  const AdapterClass found = ClassifyAdapter(adapter_, startMode_);
  displayType_ = found.displayType;
  screenRows_ = found.rows;  // the BIOS byte plus 1 whatever it holds, 1 to 256
  tallMode_ = found.tallMode;
}

void Crt::TextColor(std::uint8_t colour) {
  const std::uint8_t value =
      (colour & 0xF0) ? static_cast<std::uint8_t>((colour & 0x0F) + kAttrBlinkBit) : colour;
  textAttr_ = static_cast<std::uint8_t>((textAttr_ & 0x70) | value);
}

void Crt::TextBackground(std::uint8_t colour) {
  textAttr_ = static_cast<std::uint8_t>((textAttr_ & 0x8F) | ((colour & 7) << 4));
}

void Crt::Window(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > screenColumns_ || top < 1 || top > bottom ||
      bottom > screenRows_)
    return;
  windLeft_ = left;
  windTop_ = top;
  windRight_ = right;
  windBottom_ = bottom;
  GotoXY(1, 1);
}

void Crt::ClrScr() {
  const std::string blanks(static_cast<std::size_t>(windRight_ - windLeft_ + 1),
                           static_cast<char>(kBlank));
  for (int row = windTop_; row <= windBottom_; ++row) FastWrite(blanks, row, windLeft_, textAttr_);
  GotoXY(1, 1);
}

void Crt::ClrEol() {
  const int row = adapter_.CursorRow();
  for (int col = adapter_.CursorCol(); col < windRight_; ++col)
    adapter_.PutCell(row, col, kBlank, textAttr_);
}

void Crt::GotoXY(int x, int y) {
  const int col = windLeft_ + x - 1;
  const int row = windTop_ + y - 1;
  if (x < 1 || y < 1 || col > windRight_ || row > windBottom_) return;
  adapter_.SetCursorPosition(row - 1, col - 1);
}

int Crt::WhereX() const { return adapter_.CursorCol() + 1 - windLeft_ + 1; }
int Crt::WhereY() const { return adapter_.CursorRow() + 1 - windTop_ + 1; }

void Crt::ScrollWindowUp() {
  for (int row = windTop_; row < windBottom_; ++row)
    for (int col = windLeft_; col <= windRight_; ++col)
      adapter_.PutCell(row - 1, col - 1, adapter_.CharAt(row, col - 1),
                       adapter_.AttrAt(row, col - 1));
  for (int col = windLeft_; col <= windRight_; ++col)
    adapter_.PutCell(windBottom_ - 1, col - 1, kBlank, textAttr_);
}

void Crt::NewLine(int& row) {
  if (row < windBottom_)
    ++row;
  else
    ScrollWindowUp();
}

void Crt::PutOutputChar(std::uint8_t ch, int& row, int& col) {
  switch (ch) {
    case kCr:
      col = windLeft_;
      return;
    case kLf:
      NewLine(row);
      return;
    case kBs:
      if (col > windLeft_) --col;
      return;
    case kBell:
      Tone(kBellHz, kBellMs);
      return;
    default:
      break;
  }
  adapter_.PutCell(row - 1, col - 1, ch, textAttr_);
  if (++col > windRight_) {
    col = windLeft_;
    NewLine(row);
  }
}

void Crt::Write(std::string_view text) {
  CheckBreak();
  // A cursor outside the window (left there by another program) starts at its nearest edge.
  int row = std::clamp(adapter_.CursorRow() + 1, windTop_, windBottom_);
  int col = std::clamp(adapter_.CursorCol() + 1, windLeft_, windRight_);
  for (char c : text) PutOutputChar(static_cast<std::uint8_t>(c), row, col);
  adapter_.SetCursorPosition(row - 1, col - 1);
  machine_.host.TextOutput(text);
}

void Crt::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Crt::FastWrite(std::string_view text, int row, int col, std::uint8_t attr) {
  const long start = static_cast<long>(row - 1) * screenColumns_ + (col - 1);
  adapter_.WriteCells(start, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), attr,
                      false);
}

void Crt::FastWriteKeepColours(std::string_view text, int row, int col) {
  const long start = static_cast<long>(row - 1) * screenColumns_ + (col - 1);
  adapter_.WriteCells(start, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0,
                      true);
}

void Crt::CheckBreak() {
  if (machine_.breakPending && checkBreak) HandleBreak();
}

void Crt::HandleBreak() {
  machine_.breakPending = 0;
  machine_.keyboard.Flush();
  checkBreak = false;  // the caret and line end must not break again
  Write("^C\r\n");
  Halt(kCtrlBreakStatus);
}

std::uint8_t Crt::ReadKey() {
  if (pendingScan_ >= 0) {
    const auto scan = static_cast<std::uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  for (;;) {
    const KeyEvent event = ReadKeyEvent();
    // The kit's key read knows no mouse, nor characters without a code.
    if (event.mouse != 0 || event.IsPointer() || event.IsTextOnly()) continue;
    if (event.ch == 0) pendingScan_ = event.scan;
    return event.ch;
  }
}

KeyEvent Crt::ReadKeyEvent() {
  for (;;) {
    CheckBreak();
    const KeyEvent event = machine_.keyboard.ReadKey();
    if (!event.ctrlBreak) return event;
    if (checkBreak) HandleBreak();
  }
}

bool Crt::KeyPressed() { return pendingScan_ >= 0 || machine_.keyboard.KeyPressed(); }

void Crt::SelectFont8x8(bool on) {
  Classify();
  if (displayType_ < kDisplayEga) return;
  const std::uint16_t font = on                            ? kRomFont8x8
                             : displayType_ == kDisplayEga ? kRomFont8x14
                                                           : kRomFont8x16;
  LoadRomFont(adapter_, font, 0);
  SetCursorEmulationOff(adapter_, on);
  const CursorLines lines = on ? kTallCursor : kColourCursor;
  if (startMode_ != kMonochromeMode) SetCursorShape(adapter_, lines.first, lines.last);
  Classify();
  windLeft_ = 1;
  windTop_ = 1;
  windRight_ = screenColumns_;
  windBottom_ = screenRows_;
  SelectAlternatePrintScreen(adapter_);
}

void Crt::NormalCursor() {
  const CursorLines lines = tallMode_                       ? kTallCursor
                            : startMode_ == kMonochromeMode ? kMonoCursor
                                                            : kColourCursor;
  SetCursorShape(adapter_, lines.first, lines.last);
}

void Crt::BlockCursor() {
  const std::uint8_t last = startMode_ == kMonochromeMode && !tallMode_ ? 12 : 7;
  SetCursorShape(adapter_, 0, last);
}

}  // namespace kf
