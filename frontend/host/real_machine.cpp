#include "frontend/host/real_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>

#include "frontend/host/key_script.h"
#include "frontend/terminal/terminal_session.h"
#include "platform/common/cp437.h"
#include "platform/common/process_start.h"

namespace kf {
namespace {

Machine* gMachine = nullptr;

// The first Ctrl-C is Ctrl-Break, acted on at the next key read or text output; a second one,
// while the program is blocked elsewhere, ends it the ordinary way (the terminal given back).
void OnInterrupt(int) {
  if (gMachine != nullptr && !gMachine->breakPending) {
    gMachine->breakPending = 1;
    return;
  }
  RestoreTerminalFromSignal();
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
}

// Ctrl-C from outside the program's key reads reaches this machine while it runs.
class InterruptBinding {
 public:
  explicit InterruptBinding(Machine& machine) {
    gMachine = &machine;
    std::signal(SIGINT, OnInterrupt);
  }
  ~InterruptBinding() {
    std::signal(SIGINT, SIG_DFL);
    gMachine = nullptr;
  }
  InterruptBinding(const InterruptBinding&) = delete;
  InterruptBinding& operator=(const InterruptBinding&) = delete;
};

}  // namespace

int RunWithBreakOnInterrupt(Machine& machine, const ProgramMain& main,
                            const std::vector<std::string>& args, std::string_view name) {
  InterruptBinding binding(machine);
  return RunProgram(machine, main, args, name);
}

int OpenControllingTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

void TerminalSpeaker::Tone(unsigned, unsigned ms) {
  if (ttyFd_ >= 0) WriteToTerminal(ttyFd_, "\a");
  clock_.Delay(ms);
}

void SleepingClock::Delay(unsigned ms) {
  if (beforeWait_) beforeWait_();
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void EchoHost::TextOutput(std::string_view bytes) {
  if (ttyFd_ < 0) return;
  std::string out;
  for (char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == '\r' || code == '\n' || code == '\b')
      out += c;
    else if (code == 7)
      continue;  // the kit's bell sounds through the speaker
    else
      AppendUtf8(out, Cp437ToUnicode(code));
  }
  WriteToTerminal(ttyFd_, out);
}

void EchoHost::ConsoleMessage(std::string_view text) { WriteToTerminal(STDERR_FILENO, text); }

bool StartOnRealMachine(int argc, char** argv, std::string_view name, HostStart& start,
                        int& exitStatus) {
  std::string error;
  exitStatus = kHostFailureStatus;
  if (!PrepareProcessStart(error)) {
    std::cerr << name << ": " << error << "\n";
    return false;
  }
  start.args.assign(argv + 1, argv + argc);
  if (const char* script = std::getenv("KF_KEYS"); script != nullptr && *script != '\0') {
    start.scriptKeys.emplace();
    if (!LoadKeyScript(script, *start.scriptKeys, error)) {
      std::cerr << name << ": " << error << "\n";
      exitStatus = kBadKeyScriptStatus;
      return false;
    }
  }
  std::ostringstream warnings;
  start.adapter = MappedAdapter::OpenUsers(warnings, error);
  std::cerr << warnings.str();
  if (!start.adapter) {
    std::cerr << name << ": " << error << "\n";
    return false;
  }
  start.terminal = UniqueFd(OpenControllingTerminal());
  return true;
}

// Without a script there are no keys at all: a program that reads one ends with a clear
// message.
int RunWithScriptedKeys(HostStart& start, std::string_view name, const ProgramMain& main,
                        int echoFd) {
  const std::vector<KeyEvent> noKeys;
  ScriptedKeyboard keyboard(ScriptedKeyboard::Typing::kOnDemand,
                            start.scriptKeys ? *start.scriptKeys : noKeys);
  SleepingClock clock;
  TerminalSpeaker speaker(echoFd, clock);
  EchoHost host(echoFd);
  Machine machine{start.adapter->Card(), keyboard, speaker, clock, host};
  return RunWithBreakOnInterrupt(machine, main, start.args, name);
}

int RunOnRealMachine(int argc, char** argv, std::string_view name, const ProgramMain& main) {
  HostStart start;
  int exitStatus = 0;
  if (!StartOnRealMachine(argc, argv, name, start, exitStatus)) return exitStatus;
  return RunWithScriptedKeys(start, name, main, start.terminal.Get());
}

}  // namespace kf
