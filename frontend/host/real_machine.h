// Binds a program's main routine to the real adapter file and the user's terminal. A tool's
// text output is echoed on the terminal as it is written; KF_KEYS=FILE gives any program its
// keys from a script instead, with no full-screen output. The full-screen front end is in
// full_screen_host.h, a library of its own: what it draws with (terminfo, the sixel pictures)
// is then loaded by the full-screen programs only, not by every tool at its start.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adapterfile/adapter_file.h"
#include "platform/common/unique_fd.h"
#include "platform/machine/machine.h"

namespace kf {

// Runs a command-line tool: its text output echoed on the terminal, its keys from KF_KEYS or
// none at all.
int RunOnRealMachine(int argc, char** argv, std::string_view name, const ProgramMain& main);

// What every program starts from: its arguments, the keys of a KF_KEYS script when one is
// given, the shared card and the controlling terminal (Get() is -1 when there is none).
struct HostStart {
  std::vector<std::string> args;
  std::optional<std::vector<KeyEvent>> scriptKeys;
  std::unique_ptr<MappedAdapter> adapter;
  UniqueFd terminal;
};

// False when the program cannot start: the reason is on stderr, exitStatus what to end with.
bool StartOnRealMachine(int argc, char** argv, std::string_view name, HostStart& start,
                        int& exitStatus);

// Runs the program on the script's keys (or none), its text output echoed to echoFd (nowhere
// when it is -1).
int RunWithScriptedKeys(HostStart& start, std::string_view name, const ProgramMain& main,
                        int echoFd);

// Runs the program with Ctrl-C as its Ctrl-Break.
int RunWithBreakOnInterrupt(Machine& machine, const ProgramMain& main,
                            const std::vector<std::string>& args, std::string_view name);

// The status a program ends with when the host cannot run it.
inline constexpr int kHostFailureStatus = 1;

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
