// The full-screen front end: keys from the terminal, decoded into BIOS key events, and the
// mirror of the card brought up to date before every wait for a key.
#pragma once

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "frontend/terminal/key_parser.h"
#include "frontend/terminal/screen_mirror.h"
#include "frontend/terminal/terminal_session.h"
#include "platform/machine/machine.h"

namespace kf {

inline constexpr int kTerminalClosedStatus = 1;

class FullScreenKeyboard : public Keyboard {
 public:
  FullScreenKeyboard(TerminalSession& session, const TerminalProfile& profile, Adapter adapter,
                     std::string programName, ScreenHost& host);

  KeyEvent ReadKey() override;
  bool KeyPressed() override;
  void Flush() override;

  // Sends what changed on the card since the last time.
  void Refresh();
  // A Ctrl-Break that a signal from outside set; a wait for a key ends on it.
  void SetBreakFlag(const volatile std::sig_atomic_t* flag) { breakFlag_ = flag; }
  // Mouse reports as pointer events with their place (KeyParser::SetPointerReports).
  void SetPointerReports(bool on) { parser_.SetPointerReports(on); }

 private:
  // Reads what the terminal sends within `timeoutMs` into the parser.
  void Pump(int timeoutMs);
  bool BreakArrived();
  static Millis Now();

  TerminalSession& session_;
  Adapter adapter_;
  ScreenMirror mirror_;
  KeyParser parser_;
  std::string programName_;
  ScreenHost& host_;
  std::optional<KeyEvent> peeked_;
  const volatile std::sig_atomic_t* breakFlag_ = nullptr;
  bool breakReported_ = false;
  bool drawn_ = false;
  std::uint32_t drawnGeneration_ = 0;
  TerminalSize drawnSize_;
  std::string out_;
};

// Nothing of the screen goes anywhere but the mirror; messages for the user (the run-time
// error report) wait until the terminal is given back, then go to stderr.
class FullScreenHost : public ScreenHost {
 public:
  void ConsoleMessage(std::string_view text) override { messages_.append(text); }
  void WriteMessages(int fd);

 private:
  std::string messages_;
};

}  // namespace kf
