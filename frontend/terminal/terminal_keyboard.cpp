#include "frontend/terminal/terminal_keyboard.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "frontend/terminal/terminal_quirks.h"
#include "platform/dos/dos.h"

namespace kf {
namespace {

// Terminals that take kitty's query string for something else (screen and tmux set a window
// title from it) and never speak the protocol.
bool KittyQueryUnwelcome(const TerminalProfile& profile) {
  const std::string& name = profile.name;
  return name.starts_with("screen") || name.starts_with("tmux") || name.starts_with("linux");
}

}  // namespace

bool ParseGraphicsChoice(const char* value, GraphicsChoice& choice, std::string& error) {
  if (value == nullptr || *value == '\0' || std::strcmp(value, "auto") == 0) {
    choice = GraphicsChoice::kAuto;
  } else if (std::strcmp(value, "sixel") == 0) {
    choice = GraphicsChoice::kSixel;
  } else if (std::strcmp(value, "kitty") == 0) {
    choice = GraphicsChoice::kKitty;
  } else if (std::strcmp(value, "text") == 0) {
    choice = GraphicsChoice::kText;
  } else {
    error = std::string("KF_GRAPHICS=") + value + " is not one of auto, sixel, kitty and text";
    return false;
  }
  return true;
}

std::string TerminalQueries(const TerminalProfile& profile, GraphicsChoice graphics) {
  std::string queries(kMetaSendsEscapeQuery);
  if (graphics != GraphicsChoice::kText) {
    queries += kVersionQuery;
    queries += kCellSizeQuery;
    const bool askKitty = graphics == GraphicsChoice::kKitty ||
                          (graphics == GraphicsChoice::kAuto && !KittyQueryUnwelcome(profile));
    if (askKitty) queries += kKittyGraphicsQuery;
  }
  queries += kDeviceAttributesQuery;
  return queries;
}

TerminalKeyboard::TerminalKeyboard(TerminalSession& session, const TerminalProfile& profile,
                                   TerminalDisplay& display, GraphicsChoice graphics,
                                   std::string programName, ScreenHost& host)
    : session_(session),
      display_(display),
      graphics_(graphics),
      queries_(TerminalQueries(profile, graphics)),
      programName_(std::move(programName)),
      host_(host) {
  for (const auto& [bytes, event] : profile.keyStrings) parser_.AddKeyString(bytes, event);
  parser_.SetSuspendByte(session.SuspendByte());
}

Millis TerminalKeyboard::Now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The answers come while the program runs: the first screen is not held up for them.
void TerminalKeyboard::AskTheTerminal() {
  asked_ = true;
  session_.Write(queries_);
  askedAt_ = Now();
  parser_.ExpectReplies(askedAt_, kGraphicsQueryWaitMs);
  ApplyAnswers();  // pictures from the start when they are chosen
}

// Where the terminal speaks both, kitty's protocol: its pictures are placed, replaced and
// deleted by their id, and no display mode is read two ways. A protocol once chosen stays.
TerminalKeyboard::Pictures TerminalKeyboard::ChosenPictures(const TerminalAnswers& answers) const {
  if (pictures_ != Pictures::kNone) return pictures_;
  switch (graphics_) {
    case GraphicsChoice::kSixel:
      return Pictures::kSixel;
    case GraphicsChoice::kKitty:
      return Pictures::kKitty;
    case GraphicsChoice::kText:
      return Pictures::kNone;
    case GraphicsChoice::kAuto:
      break;
  }
  if (answers.kittyGraphics) return Pictures::kKitty;
  return answers.sixel ? Pictures::kSixel : Pictures::kNone;
}

void TerminalKeyboard::ApplyAnswers() {
  const TerminalAnswers& answers = parser_.Answers();
  if (answers.metaSendsEscape == ModeReport::kReset && !metaSendsEscapeDone_) {
    metaSendsEscapeDone_ = true;
    session_.KeepModeOn(kMetaSendsEscapeOn, kMetaSendsEscapeOff);
  }
  if (!answers.version.empty()) {
    const TerminalQuirks quirks = QuirksOf(IdentityFromVersion(answers.version));
    display_.SetSixelDisplayMode(SixelDisplayModeOn(quirks), SixelDisplayModeOff(quirks));
  }
  pictures_ = ChosenPictures(answers);
  if (pictures_ == Pictures::kKitty) display_.UseKitty(answers.cellWidth, answers.cellHeight);
  if (pictures_ == Pictures::kSixel) display_.UseSixel(answers.cellWidth, answers.cellHeight);
}

// How long a wait for input may last: as the parser needs to settle what it holds.
int TerminalKeyboard::WaitMs() {
  const Millis wait = parser_.WaitMs(Now());
  return wait < 0 ? -1 : static_cast<int>(wait) + 1;
}

void TerminalKeyboard::Pump(int timeoutMs) {
  std::string bytes;
  switch (session_.Read(bytes, timeoutMs)) {
    case TerminalSession::ReadResult::kBytes:
      parser_.Feed(bytes, Now());
      break;
    case TerminalSession::ReadResult::kTimeout:
    case TerminalSession::ReadResult::kInterrupted:
      break;
    case TerminalSession::ReadResult::kClosed:
      host_.ConsoleMessage(programName_ + ": the terminal was closed\n");
      Halt(kTerminalClosedStatus);
  }
}

// The next key; a suspend request on the way is carried out first, and late answers to the
// queries reach the display.
std::optional<KeyEvent> TerminalKeyboard::NextEvent() {
  for (;;) {
    const TerminalAnswers before = parser_.Answers();
    std::optional<KeyEvent> event = parser_.Next(Now());
    if (!(parser_.Answers() == before)) ApplyAnswers();
    if (parser_.TakeSuspendRequest()) session_.Suspend();
    // A pointer report off a centred picture points at nothing of the card.
    if (!event || PointerOnTheCard(*event)) return event;
  }
}

// Puts a pointer report's place in the card's cells, as the terminal shows them.
bool TerminalKeyboard::PointerOnTheCard(KeyEvent& event) const {
  PointerReport& pointer = event.pointer;
  if (pointer.action == PointerAction::kNone) return true;
  return display_.CardCellAt(pointer.col, pointer.row, pointer.col, pointer.row);
}

KeyEvent TerminalKeyboard::ReadKey() {
  if (peeked_) {
    const KeyEvent event = *peeked_;
    peeked_.reset();
    return event;
  }
  if (!asked_) AskTheTerminal();
  for (;;) {
    if (auto event = NextEvent()) return *event;
    if (BreakArrived()) return KeyEvent::Break();
    display_.Refresh();
    Pump(WaitMs());
  }
}

// Once for each Ctrl-Break from outside, so a program that lets breaks pass does not see it
// again and again.
bool TerminalKeyboard::BreakArrived() {
  const bool pending = breakFlag_ != nullptr && *breakFlag_;
  const bool arrived = pending && !breakReported_;
  breakReported_ = pending;
  return arrived;
}

bool TerminalKeyboard::KeyPressed() {
  if (peeked_) return true;
  if (!asked_) AskTheTerminal();
  display_.Refresh();
  Pump(0);
  peeked_ = NextEvent();
  return peeked_.has_value();
}

void TerminalKeyboard::Flush() {
  peeked_.reset();
  parser_.Clear();
  session_.DiscardInput();
}

// Keys typed ahead go too: giving the terminal back throws away input not read anyway.
void TerminalKeyboard::DropOwedReplies() {
  const Millis start = Now();
  const bool worthWaiting = asked_ && start - askedAt_ < kRepliesGiveUpMs;
  for (const Millis until = start + kGraphicsQueryWaitMs; worthWaiting && parser_.RepliesOwed();) {
    const Millis left = until - Now();
    if (left <= 0) break;
    std::string bytes;
    const TerminalSession::ReadResult result = session_.Read(bytes, static_cast<int>(left));
    if (result == TerminalSession::ReadResult::kClosed) break;
    parser_.Feed(bytes, Now());
    while (parser_.Next(Now())) {
    }
  }
  Flush();
}

}  // namespace kf
