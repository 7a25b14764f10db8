// Keys from the terminal, decoded into BIOS key events; before every wait for a key the
// display is brought up to date. At the first key read the terminal is asked, once, whether it
// draws sixel graphics and how large its text cells are; its answers go to the display when
// they come and are never taken for keys. Ctrl-Z suspends the program as in a cooked terminal.
#pragma once

#include <csignal>
#include <optional>
#include <string>

#include "frontend/terminal/key_parser.h"
#include "frontend/terminal/terminal_display.h"
#include "frontend/terminal/terminal_session.h"
#include "platform/machine/machine.h"

namespace kf {

inline constexpr int kTerminalClosedStatus = 1;

// How long bytes from an Escape on are held as a possible answer to the graphics queries: a
// terminal that never answers delays a lone Escape typed at start by at most this.
inline constexpr Millis kGraphicsQueryWaitMs = 300;

// KF_GRAPHICS: whether the card's pictures are drawn in sixel graphics.
enum class GraphicsChoice {
  kAuto,   // where the terminal says it draws them
  kSixel,  // always
  kKitty,  // always, in the kitty graphics protocol
  kText,   // never: the text screen only, and the terminal is not asked
};
// The choice an environment value names (unset or empty: auto); false, with the reason, for any
// other value.
bool ParseGraphicsChoice(const char* value, GraphicsChoice& choice, std::string& error);

// The queries: the cell size first, then the device attributes, which every terminal answers,
// so once they are in any answer to the first has come too.
inline constexpr std::string_view kGraphicsQueries = "\x1b[16t\x1b[c";

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(TerminalSession& session, const TerminalProfile& profile,
                   TerminalDisplay& display, GraphicsChoice graphics, std::string programName,
                   ScreenHost& host);

  KeyEvent ReadKey() override;
  bool KeyPressed() override;
  void Flush() override;

  // A Ctrl-Break that a signal from outside set; a wait for a key ends on it.
  void SetBreakFlag(const volatile std::sig_atomic_t* flag) { breakFlag_ = flag; }
  // Mouse reports as pointer events with their place (KeyParser::SetPointerReports).
  void SetPointerReports(bool on) { parser_.SetPointerReports(on); }

 private:
  void AskTheTerminal();
  void StopAwaitingWhenDone();
  void ApplyAnswers();
  int WaitMs();
  // Reads what the terminal sends within `timeoutMs` into the parser.
  void Pump(int timeoutMs);
  std::optional<KeyEvent> NextEvent();
  bool BreakArrived();
  static Millis Now();

  TerminalSession& session_;
  TerminalDisplay& display_;
  KeyParser parser_;
  GraphicsChoice graphics_;
  bool asked_ = false;
  std::optional<Millis> awaitingUntil_;
  std::string programName_;
  ScreenHost& host_;
  std::optional<KeyEvent> peeked_;
  const volatile std::sig_atomic_t* breakFlag_ = nullptr;
  bool breakReported_ = false;
};

}  // namespace kf
