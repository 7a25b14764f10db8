#include "frontend/terminal/terminal_keyboard.h"

#include <algorithm>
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

// The answers come while the program runs: the first screen is not held up for them.
void TerminalKeyboard::AskTheTerminal() {
  asked_ = true;
  if (graphics_ == GraphicsChoice::kText) return;
  session_.Write(kGraphicsQueries);
  parser_.AwaitReplies(true);
  awaitingUntil_ = Now() + kGraphicsQueryWaitMs;
  ApplyAnswers();  // sixel from the start when it is chosen
}

// Once the device attributes are in, or the time for them is over, bytes from an Escape on
// are keys again.
void TerminalKeyboard::StopAwaitingWhenDone() {
  if (!awaitingUntil_) return;
  if (!parser_.Answers().deviceAttributes && Now() < *awaitingUntil_) return;
  awaitingUntil_.reset();
  parser_.AwaitReplies(false);
}

void TerminalKeyboard::ApplyAnswers() {
  const TerminalAnswers& answers = parser_.Answers();
  const bool sixel =
      graphics_ == GraphicsChoice::kSixel || (graphics_ == GraphicsChoice::kAuto && answers.sixel);
  if (sixel) display_.UseSixel(answers.cellWidth, answers.cellHeight);
}

// How long a wait for input may last: as the parser needs, and no longer than answers are
// awaited.
int TerminalKeyboard::WaitMs() {
  Millis wait = parser_.WaitMs(Now());
  if (awaitingUntil_) {
    const Millis left = std::max<Millis>(0, *awaitingUntil_ - Now());
    wait = wait < 0 ? left : std::min(wait, left);
  }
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
  const TerminalAnswers before = parser_.Answers();
  StopAwaitingWhenDone();
  std::optional<KeyEvent> event = parser_.Next(Now());
  if (!(parser_.Answers() == before)) ApplyAnswers();
  StopAwaitingWhenDone();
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

}  // namespace kf
