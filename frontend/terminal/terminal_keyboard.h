// Keys from the terminal, decoded into BIOS key events; before every wait for a key the
// display is brought up to date. At the first key read the terminal is asked, once, the
// queries below; its answers go to the display (and to the terminal's modes) when they come
// and are never taken for keys. Ctrl-Z suspends the program as in a cooked terminal.
#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/terminal/key_parser.h"
#include "frontend/terminal/terminal_display.h"
#include "frontend/terminal/terminal_session.h"
#include "platform/machine/machine.h"

namespace kf {

// How long after the queries bytes from an Escape on are held as a possible answer: a terminal
// that never answers delays a lone Escape typed at start by at most this. It is also the
// longest the program waits, before giving the terminal back, for answers still owed.
inline constexpr Millis kGraphicsQueryWaitMs = 300;
// Answers owed for longer than this are not coming: the way out does not wait for them.
inline constexpr Millis kRepliesGiveUpMs = 5000;

// KF_GRAPHICS: whether and how the card's pictures are drawn.
enum class GraphicsChoice {
  kAuto,   // where the terminal says it draws them: kitty's protocol first, then sixel
  kSixel,  // always, in sixel graphics
  kKitty,  // always, in the kitty graphics protocol
  kText,   // never: the text screen only, and the terminal is not asked about pictures
};
// The choice an environment value names (unset or empty: auto); false, with the reason, for any
// other value.
bool ParseGraphicsChoice(const char* value, GraphicsChoice& choice, std::string& error);

// The queries, in the order they are sent; each answer is read by KeyParser. Terminals answer
// in the order asked, and every terminal answers the device attributes, so they go last: once
// their answer is in, every other answer has come or is not coming, and until then a reply is
// owed. A terminal ignores a query it does not know.
//
// Meta sends Escape (DECRQM for private mode 1036): ESC [ ? 1036 ; Ps $ y, Ps 1 or 3 set, 2 or
// 4 reset, 0 unknown. Where it is reset (xterm's default, which sends Alt-D as an 8-bit
// character, in UTF-8 the same bytes as a typed character), it is set while the program runs
// so Alt+key comes as Escape and the key, and reset when the terminal is given back.
inline constexpr std::string_view kMetaSendsEscapeQuery = "\x1b[?1036$p";
inline constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036h";
inline constexpr std::string_view kMetaSendsEscapeOff = "\x1b[?1036l";
// The terminal's name and version (XTVERSION): ESC P > | text ESC \, such as "XTerm(379)";
// it picks the row of the quirks table (terminal_quirks.h). Asked before any picture goes out.
inline constexpr std::string_view kVersionQuery = "\x1b[>q";
// The pixels of a text cell (XTWINOPS 16): ESC [ 6 ; height ; width t. Before kitty's query,
// so that a terminal that speaks kitty's protocol has told its cell size by then.
inline constexpr std::string_view kCellSizeQuery = "\x1b[16t";
// kitty's graphics protocol: a one-pixel picture to check, not to keep (a=q), answered
// ESC _ G i=31 ; OK ESC \ where the protocol is spoken, with an error message in place of OK
// where it is spoken but the picture refused. Not sent where TERM names screen, tmux or the
// Linux console: the first two take such a string for a window title.
inline constexpr std::string_view kKittyGraphicsQuery =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// Primary device attributes: ESC [ ? class ; features c, feature 4 being sixel graphics.
inline constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";

// The queries for this terminal and choice of graphics: with pictures off, the mode and the
// device attributes only.
std::string TerminalQueries(const TerminalProfile& profile, GraphicsChoice graphics);

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(TerminalSession& session, const TerminalProfile& profile,
                   TerminalDisplay& display, GraphicsChoice graphics, std::string programName,
                   ScreenHost& host);

  KeyEvent ReadKey() override;
  bool KeyPressed() override;
  void Flush() override;

  // Before the terminal is given back: waits for the answers still owed, at most
  // kGraphicsQueryWaitMs, and drops them with all input not read, so none reaches the shell.
  void DropOwedReplies();

  // A Ctrl-Break that a signal from outside set; a wait for a key ends on it.
  void SetBreakFlag(const volatile std::sig_atomic_t* flag) { breakFlag_ = flag; }
  // Mouse reports as pointer events with their place (KeyParser::SetPointerReports).
  void SetPointerReports(bool on) { parser_.SetPointerReports(on); }

 private:
  enum class Pictures { kNone, kSixel, kKitty };

  void AskTheTerminal();
  void ApplyAnswers();
  Pictures ChosenPictures(const TerminalAnswers& answers) const;
  int WaitMs();
  // Reads what the terminal sends within `timeoutMs` into the parser.
  void Pump(int timeoutMs);
  std::optional<KeyEvent> NextEvent();
  bool PointerOnTheCard(KeyEvent& event) const;
  bool BreakArrived();
  static Millis Now();

  TerminalSession& session_;
  TerminalDisplay& display_;
  KeyParser parser_;
  GraphicsChoice graphics_;
  std::string queries_;
  bool asked_ = false;
  Millis askedAt_ = 0;
  Pictures pictures_ = Pictures::kNone;
  bool metaSendsEscapeDone_ = false;
  std::string programName_;
  ScreenHost& host_;
  std::optional<KeyEvent> peeked_;
  const volatile std::sig_atomic_t* breakFlag_ = nullptr;
  bool breakReported_ = false;
};

}  // namespace kf
