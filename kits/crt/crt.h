// The screen and keyboard kit: the text output device, the current text colour and window,
// direct writes into text memory, key reads, tone and delay, and the cursor and font switches.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/common/text_screen.h"
#include "platform/machine/machine.h"
#include "video/video_services.h"

namespace kf {

inline constexpr std::uint8_t kBell = 7;
inline constexpr unsigned kBellHz = 800;
inline constexpr unsigned kBellMs = 200;

class Crt {
 public:
  explicit Crt(Machine& machine) : machine_(machine), adapter_(machine.adapter) {}

  // The kit's start-up effects; runs before any of the program's own code.
  void Start();

  Machine& machine() { return machine_; }
  Adapter& adapter() { return adapter_; }

  // As recorded at start-up (and by the 8x8 font switch).
  int ScreenRows() const { return screenRows_; }
  int ScreenColumns() const { return screenColumns_; }
  int DisplayType() const { return displayType_; }
  bool TallMode() const { return tallMode_; }
  std::uint8_t StartMode() const { return startMode_; }

  std::uint8_t TextAttr() const { return textAttr_; }
  void TextColor(std::uint8_t colour);       // set foreground
  void TextBackground(std::uint8_t colour);  // set background

  // The window, 1-based inclusive; refused unless it fits the screen.
  void Window(int left, int top, int right, int bottom);
  int WindowLeft() const { return windLeft_; }
  int WindowTop() const { return windTop_; }
  int WindowRight() const { return windRight_; }
  int WindowBottom() const { return windBottom_; }
  void ClrScr();
  void ClrEol();
  void GotoXY(int x, int y);  // relative to the window
  int WhereX() const;
  int WhereY() const;

  // The text output device: at the cursor, in the text colour, inside the window.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});

  // Direct writes: from (row, col) onwards through consecutive cells; the cursor stays.
  // Cells past the screen's last one are dropped.
  void FastWrite(std::string_view text, int row, int col, std::uint8_t attr);
  void FastWriteKeepColours(std::string_view text, int row, int col);

  // The character, or 0 and then the scan code at the next read.
  std::uint8_t ReadKey();
  // The next whole key event or mouse report, Ctrl-Break handled as ReadKey handles it.
  KeyEvent ReadKeyEvent();
  bool KeyPressed();

  void Tone(unsigned hz, unsigned ms) { machine_.speaker.Tone(hz, ms); }
  void Delay(unsigned ms) { machine_.clock.Delay(ms); }

  void SelectFont8x8(bool on);
  void NormalCursor();
  void BlockCursor();

  bool checkBreak = true;
  // Empties the keyboard, writes "^C" and a line end, and ends the program with status 255.
  [[noreturn]] void HandleBreak();

 private:
  void Classify();
  void PutOutputChar(std::uint8_t ch, int& row, int& col);
  void NewLine(int& row);
  void ScrollWindowUp();
  void CheckBreak();

  Machine& machine_;
  Adapter& adapter_;
  int screenRows_ = 25;
  int screenColumns_ = 80;
  int displayType_ = kDisplayCga;
  bool tallMode_ = false;
  std::uint8_t startMode_ = 3;
  std::uint8_t textAttr_ = kDefaultAttribute;
  int windLeft_ = 1, windTop_ = 1, windRight_ = 80, windBottom_ = 25;
  int pendingScan_ = -1;
};

}  // namespace kf
