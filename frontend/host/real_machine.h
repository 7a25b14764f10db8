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

// A keyboard without keys: a program that reads one ends with a clear message.
class NoKeyboard : public Keyboard {
 public:
  KeyEvent ReadKey() override { throw KeyScriptExhausted{}; }
  bool KeyPressed() override { return false; }
  void Flush() override {}
};

// Rings the terminal's bell for a tone; sleeps for a delay.
class TerminalSpeaker : public Speaker {
 public:
  explicit TerminalSpeaker(int ttyFd) : ttyFd_(ttyFd) {}
  void Tone(unsigned hz, unsigned ms) override;
  void Delay(unsigned ms) override;
  // Runs before every pause, so what the program drew is seen while it waits.
  void SetBeforePause(std::function<void()> beforePause) { beforePause_ = std::move(beforePause); }

 private:
  int ttyFd_;
  std::function<void()> beforePause_;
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
