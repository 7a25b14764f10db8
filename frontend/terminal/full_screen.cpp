#include "frontend/terminal/full_screen.h"

#include <unistd.h>

#include <chrono>

#include "platform/dos/dos.h"

namespace kf {

FullScreenKeyboard::FullScreenKeyboard(TerminalSession& session, const TerminalProfile& profile,
                                       Adapter adapter, std::string programName, ScreenHost& host)
    : session_(session),
      adapter_(adapter),
      mirror_(profile, programName),
      programName_(std::move(programName)),
      host_(host) {
  for (const auto& [bytes, event] : profile.keyStrings) parser_.AddKeyString(bytes, event);
}

Millis FullScreenKeyboard::Now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void FullScreenKeyboard::Refresh() {
  if (session_.TakeRedrawRequest()) {
    mirror_.Invalidate();
    drawn_ = false;
  }
  const TerminalSize size = session_.Size();
  const std::uint32_t generation = adapter_.State().generation;
  if (drawn_ && generation == drawnGeneration_ && size == drawnSize_) return;
  out_.clear();
  {
    CardAccess whole(adapter_);  // a screen no other program's service is halfway through
    mirror_.Refresh(adapter_, size, out_);
  }
  session_.Write(out_);
  drawn_ = true;
  drawnGeneration_ = generation;
  drawnSize_ = size;
}

void FullScreenKeyboard::Pump(int timeoutMs) {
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

KeyEvent FullScreenKeyboard::ReadKey() {
  if (peeked_) {
    const KeyEvent event = *peeked_;
    peeked_.reset();
    return event;
  }
  for (;;) {
    if (auto event = parser_.Next(Now())) return *event;
    if (BreakArrived()) return KeyEvent::Break();
    Refresh();
    const Millis wait = parser_.WaitMs(Now());
    Pump(wait < 0 ? -1 : static_cast<int>(wait) + 1);
  }
}

// Once for each Ctrl-Break from outside, so a program that lets breaks pass does not see it
// again and again.
bool FullScreenKeyboard::BreakArrived() {
  const bool pending = breakFlag_ != nullptr && *breakFlag_;
  const bool arrived = pending && !breakReported_;
  breakReported_ = pending;
  return arrived;
}

bool FullScreenKeyboard::KeyPressed() {
  if (peeked_) return true;
  Refresh();
  Pump(0);
  peeked_ = parser_.Next(Now());
  return peeked_.has_value();
}

void FullScreenKeyboard::Flush() {
  peeked_.reset();
  parser_.Clear();
  session_.DiscardInput();
}

void FullScreenHost::WriteMessages(int fd) {
  std::string_view rest = messages_;
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  messages_.clear();
}

}  // namespace kf
