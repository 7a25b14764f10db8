// Binds a program's main routine to the real adapter file and the user's terminal: a
// full-screen program on a terminal gets the full-screen front end (keys from the terminal,
// the card mirrored on it); KF_KEYS=FILE gives any program its keys from a script instead,
// with no full-screen output.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/machine/machine.h"

namespace kf {

struct HostOptions {
  // The program draws a full screen (the editor) rather than echoing its text output.
  bool fullScreen = false;
  // The mouse reports where it is pressed, dragged and released (a program that draws).
  bool pointerReports = false;
};

int RunOnRealMachine(int argc, char** argv, std::string_view name, const ProgramMain& main,
                     HostOptions options = {});

// The controlling terminal as a file descriptor, or -1 when the process has none.
int OpenControllingTerminal();

// Waits by sleeping. Before each wait it runs the front end's refresh, so what the program
// drew is seen while it pauses.
class SleepingClock : public Clock {
 public:
  void Delay(unsigned ms) override;
  void SetBeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }

 private:
  std::function<void()> beforeWait_;
};

// Rings the terminal's bell for a tone and waits out the tone's length on the clock.
class TerminalSpeaker : public Speaker {
 public:
  TerminalSpeaker(int ttyFd, Clock& clock) : ttyFd_(ttyFd), clock_(clock) {}
  void Tone(unsigned hz, unsigned ms) override;

 private:
  int ttyFd_;
  Clock& clock_;
};

// The tools' text output appears on the terminal as it is written to the virtual screen;
// nothing goes to stdout, which stays free for data.
class EchoHost : public ScreenHost {
 public:
  explicit EchoHost(int ttyFd) : ttyFd_(ttyFd) {}
  void TextOutput(std::string_view bytes) override;
  void ConsoleMessage(std::string_view text) override;

 private:
  int ttyFd_;
};

}  // namespace kf
