#include "frontend/terminal/terminal_keyboard.h"

#include <chrono>
#include <cstring>

#include "platform/dos/dos.h"

namespace kf {

bool ParseGraphicsChoice(const char* value, GraphicsChoice& choice, std::string& error) {
  if (value == nullptr || *value == '\0' || std::strcmp(value, "auto") == 0) {
    choice = GraphicsChoice::kAuto;
  } else if (std::strcmp(value, "sixel") == 0) {
    choice = GraphicsChoice::kSixel;
  } else if (std::strcmp(value, "text") == 0) {
    choice = GraphicsChoice::kText;
  } else {
    error = std::string("KF_GRAPHICS=") + value + " is not one of auto, sixel and text";
    return false;
  }
  return true;
}

TerminalKeyboard::TerminalKeyboard(TerminalSession& session, const TerminalProfile& profile,
                                   TerminalDisplay& display, GraphicsChoice graphics,
                                   std::string programName, ScreenHost& host)
    : session_(session),
      display_(display),
      graphics_(graphics),
      programName_(std::move(programName)),
      host_(host) {
  for (const auto& [bytes, event] : profile.keyStrings) parser_.AddKeyString(bytes, event);
  parser_.SetSuspendByte(session.SuspendByte());
}

Millis TerminalKeyboard::Now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Keys typed meanwhile stay in the parser for the reads that follow.
void TerminalKeyboard::AskTheTerminal() {
  asked_ = true;
  if (graphics_ == GraphicsChoice::kText) return;
  parser_.AwaitReplies(true);
  session_.Write(kGraphicsQueries);
  const Millis deadline = Now() + kGraphicsQueryWaitMs;
  for (Millis left = kGraphicsQueryWaitMs; left > 0 && !parser_.Answers().deviceAttributes;
       left = deadline - Now()) {
    if (!Pump(static_cast<int>(left))) break;
    parser_.Decode(Now());
  }
  parser_.AwaitReplies(false);
  ApplyAnswers();
}

void TerminalKeyboard::ApplyAnswers() {
  if (!asked_) return;
  const TerminalAnswers& answers = parser_.Answers();
  const bool sixel =
      graphics_ == GraphicsChoice::kSixel || (graphics_ == GraphicsChoice::kAuto && answers.sixel);
  if (sixel) display_.UseSixel(answers.cellWidth, answers.cellHeight);
}

bool TerminalKeyboard::Pump(int timeoutMs) {
  std::string bytes;
  switch (session_.Read(bytes, timeoutMs)) {
    case TerminalSession::ReadResult::kBytes:
      parser_.Feed(bytes, Now());
      return true;
    case TerminalSession::ReadResult::kTimeout:
    case TerminalSession::ReadResult::kInterrupted:
      return true;
    case TerminalSession::ReadResult::kClosed:
      return false;
  }
  return false;
}

void TerminalKeyboard::PumpOrHalt(int timeoutMs) {
  if (Pump(timeoutMs)) return;
  host_.ConsoleMessage(programName_ + ": the terminal was closed\n");
  Halt(kTerminalClosedStatus);
}

// The next key; a suspend request on the way is carried out first, and late answers to the
// queries reach the display.
std::optional<KeyEvent> TerminalKeyboard::NextEvent() {
  const TerminalAnswers before = parser_.Answers();
  std::optional<KeyEvent> event = parser_.Next(Now());
  if (!(parser_.Answers() == before)) ApplyAnswers();
  if (parser_.TakeSuspendRequest()) session_.Suspend();
  return event;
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
    const Millis wait = parser_.WaitMs(Now());
    PumpOrHalt(wait < 0 ? -1 : static_cast<int>(wait) + 1);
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
  PumpOrHalt(0);
  peeked_ = NextEvent();
  return peeked_.has_value();
}

void TerminalKeyboard::Flush() {
  peeked_.reset();
  parser_.Clear();
  session_.DiscardInput();
}

}  // namespace kf
