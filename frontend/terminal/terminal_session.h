// The controlling terminal taken over for a full screen: raw mode, the alternate screen, no
// auto-wrap, mouse reports. It is given back exactly as it was on every way out: Restore (or
// the destructor), exit(), and the signals that end or stop a program (SIGTERM, SIGHUP,
// SIGQUIT, the crash signals), whose handlers write a reset string prepared in advance and
// restore the saved modes with async-signal-safe calls only, then re-raise the signal.
// Every byte the front ends send to a terminal goes through WriteToTerminal.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/terminal/screen_mirror.h"
#include "frontend/terminal/terminal_profile.h"
#include "platform/machine/machine.h"

namespace kf {

inline constexpr std::string_view kMouseReportsOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view kMouseReportsOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
inline constexpr std::string_view kCursorShapeDefault = "\x1b[0 q";

// Every byte of `bytes` to `fd` (a terminal, or stderr for messages), going on after a signal;
// it stops early only when the terminal is gone. Async-signal-safe.
void WriteToTerminal(int fd, std::string_view bytes);

// What is sent to take the terminal over, and to give it back.
std::string EnterSequence(const TerminalProfile& profile);
std::string LeaveSequence(const TerminalProfile& profile);

class TerminalSession {
 public:
  // Null, with the reason, when the terminal cannot be taken over (or one already is).
  static std::unique_ptr<TerminalSession> Open(int ttyFd, const TerminalProfile& profile,
                                               std::string& error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back; does nothing the second time.
  void Restore();

  TerminalSize Size() const;
  void Write(std::string_view bytes);
  // Writes with the signals from outside held back until the last byte is out, so that a
  // picture is never cut by the reset a handler sends (which would land inside it).
  void WriteWhole(std::string_view bytes);

  enum class ReadResult { kBytes, kTimeout, kInterrupted, kClosed };
  // Waits up to `timeoutMs` (-1: no limit) for input and appends what came; kInterrupted
  // when a signal came first (a resize, a Ctrl-Break from outside, a return from a stop).
  ReadResult Read(std::string& into, int timeoutMs);
  // True once after the terminal may have been changed behind our back (a stop and continue):
  // its screen must be drawn afresh.
  bool TakeRedrawRequest();
  // Throws away input not yet read.
  void DiscardInput();

  // A mode of the terminal's own that the program turns on after taking it over: `on` goes
  // out now and again after each return from a stop, `off` with every giving back (the signal
  // handlers' too, whose strings are prepared here). False, with nothing sent, when the
  // prepared strings have no room for it.
  bool KeepModeOn(std::string_view on, std::string_view off);

  // The byte that suspends the program in the terminal's own modes (Ctrl-Z), which raw mode
  // delivers as input; none where the terminal or the program's start disabled suspending.
  std::optional<std::uint8_t> SuspendByte() const { return suspendByte_; }
  // Stops the program as a SIGTSTP from outside does: the shell has the terminal until the
  // program is continued, then the full screen is taken back and drawn afresh.
  void Suspend();

 private:
  explicit TerminalSession(int fd) : fd_(fd) {}
  int fd_;
  std::string enter_, leave_;  // what takes the terminal over and gives it back
  bool active_ = true;
  std::optional<std::uint8_t> suspendByte_;
};

// Messages for the user (the run-time error report) held while the terminal shows the full
// screen, and written to stderr once it is given back.
class HeldMessages : public ScreenHost {
 public:
  void ConsoleMessage(std::string_view text) override { messages_.append(text); }
  void WriteTo(int fd);

 private:
  std::string messages_;
};

// Gives the terminal of the open session back; async-signal-safe, for signal handlers.
void RestoreTerminalFromSignal();

}  // namespace kf
