// The PC a program runs on: the card, and the outside world passed in (keyboard, speaker,
// clock, the front end that shows the screen), so a test never sleeps and needs no terminal.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adapter/adapter.h"

namespace kf {

// A mouse report with its place, for a program that draws with the mouse: what happened,
// with which button, at which screen cell (1-based). Only such a program asks for them; the
// kits' key reads pass over them.
enum class PointerAction : std::uint8_t { kNone, kPress, kDrag, kRelease, kWheelUp, kWheelDown };
enum class PointerButton : std::uint8_t { kNone, kLeft, kMiddle, kRight };
struct PointerReport {
  PointerAction action = PointerAction::kNone;
  PointerButton button = PointerButton::kNone;
  int col = 0, row = 0;
};

// The status a program ends with when the terminal its keys come from is closed.
inline constexpr int kTerminalClosedStatus = 1;

// The characters of the keys the programs and the key decoders name.
inline constexpr std::uint8_t kCharEnter = 13, kCharEscape = 27, kCharBackspace = 8, kCharTab = 9,
                              kCharSpace = 32;

// One BIOS key event: character and scan code, or a mouse code (128 to 133), or Ctrl-Break;
// or a pointer report. `shift` tells a key held with Shift (the BIOS keeps that in its flags).
struct KeyEvent {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  std::uint8_t mouse = 0;
  bool ctrlBreak = false;
  bool shift = false;
  PointerReport pointer;
  // The character typed, where it came as Unicode (a terminal's UTF-8, a key script): `ch` is
  // then its code page 437 code, or 0 with no scan code for one that code page lacks, which
  // only readers that take text see.
  char32_t text = 0;

  static KeyEvent Char(std::uint8_t c, std::uint8_t scanCode = 0) {
    KeyEvent event;
    event.ch = c;
    event.scan = scanCode;
    return event;
  }
  static KeyEvent Extended(std::uint8_t scanCode) { return Char(0, scanCode); }
  static KeyEvent ShiftExtended(std::uint8_t scanCode) {
    KeyEvent event = Char(0, scanCode);
    event.shift = true;
    return event;
  }
  static KeyEvent Mouse(std::uint8_t code) {
    KeyEvent event;
    event.mouse = code;
    return event;
  }
  static KeyEvent Break() {
    KeyEvent event;
    event.ctrlBreak = true;
    return event;
  }
  static KeyEvent Pointer(PointerAction action, PointerButton button, int col, int row) {
    KeyEvent event;
    event.pointer = {action, button, col, row};
    return event;
  }
  // A typed character: its code page 437 code, or 0 where it has none.
  static KeyEvent Typed(char32_t character, std::uint8_t code, std::uint8_t scanCode = 0) {
    KeyEvent event = Char(code, scanCode);
    event.text = character;
    return event;
  }
  bool IsPointer() const { return pointer.action != PointerAction::kNone; }
  // A character code page 437 lacks: no key to a reader of codes.
  bool IsTextOnly() const { return text != 0 && ch == 0 && scan == 0; }
};

// Scan codes of the keys without a character.
inline constexpr std::uint8_t kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75,
                              kScanRight = 77, kScanEnd = 79, kScanDown = 80, kScanPgDn = 81,
                              kScanIns = 82, kScanDel = 83, kScanF1 = 59, kScanF10 = 68;

// Thrown by a keyboard whose script of keys has run out, so nothing waits for ever.
struct KeyScriptExhausted {};
inline constexpr int kKeyScriptExhaustedStatus = 3;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for and returns the next key event.
  virtual KeyEvent ReadKey() = 0;
  virtual bool KeyPressed() = 0;
  virtual void Flush() = 0;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // The speaker sounds `hz` for `ms`, then is silenced; returns when the tone has ended.
  virtual void Tone(unsigned hz, unsigned ms) = 0;
};

// What the programs' delays wait on.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Delay(unsigned ms) = 0;
};

// The front end that shows what the programs put on the card.
class ScreenHost {
 public:
  virtual ~ScreenHost() = default;
  // Bytes the text output device has just shown on the virtual screen.
  virtual void TextOutput(std::string_view bytes) { (void)bytes; }
  // A line for the user outside the screen (DOS console output: run-time error reports).
  virtual void ConsoleMessage(std::string_view text) = 0;
};

struct Machine {
  Adapter adapter;
  Keyboard& keyboard;
  Speaker& speaker;
  Clock& clock;
  ScreenHost& host;
  // Set from a signal handler when Ctrl-Break arrives outside a key read.
  volatile std::sig_atomic_t breakPending = 0;
};

using ProgramMain = std::function<void(Machine&, const std::vector<std::string>& args)>;

// Runs a program's main routine to its end and returns its exit status: a normal end is 0, a
// Halt its status, a run-time error its report and number, a key script that ran out a message
// and kKeyScriptExhaustedStatus.
int RunProgram(Machine& machine, const ProgramMain& main, const std::vector<std::string>& args,
               std::string_view programName);

}  // namespace kf
