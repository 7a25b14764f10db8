#include "frontend/host/real_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "frontend/host/key_script.h"
#include "frontend/terminal/terminal_display.h"
#include "frontend/terminal/terminal_keyboard.h"
#include "frontend/terminal/terminal_profile.h"
#include "frontend/terminal/terminal_session.h"
#include "platform/adapterfile/adapter_file.h"
#include "platform/common/cp437.h"
#include "platform/common/process_start.h"
#include "platform/common/unique_fd.h"

namespace kf {
namespace {

constexpr int kHostFailureStatus = 1;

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

int RunBound(Machine& machine, const ProgramMain& main, const std::vector<std::string>& args,
             std::string_view name) {
  InterruptBinding binding(machine);
  return RunProgram(machine, main, args, name);
}

// The program on the terminal's full screen; the terminal is given back before any message
// for the user is written, whichever way the program ends.
int RunFullScreen(Adapter card, int tty, const std::vector<std::string>& args,
                  std::string_view name, const ProgramMain& main, HostOptions options) {
  TerminalProfile profile;
  std::string problem;
  GraphicsChoice graphics;
  if (!ParseGraphicsChoice(std::getenv("KF_GRAPHICS"), graphics, problem)) {
    std::cerr << name << ": " << problem << "\n";
    return kHostFailureStatus;
  }
  if (!LoadTerminalProfile(std::getenv("TERM"), tty, profile, problem)) {
    std::cerr << name << ": " << problem << "; it needs a terminal that can show a full screen\n";
    return kHostFailureStatus;
  }
  auto session = TerminalSession::Open(tty, profile, problem);
  if (!session) {
    std::cerr << name << ": " << problem << "\n";
    return kHostFailureStatus;
  }
  HeldMessages host;
  TerminalDisplay display(*session, profile, card, std::string(name));
  TerminalKeyboard keyboard(*session, profile, display, graphics, std::string(name), host);
  SleepingClock clock;
  clock.SetBeforeWait([&display] { display.Refresh(); });
  TerminalSpeaker speaker(tty, clock);
  Machine machine{card, keyboard, speaker, clock, host};
  keyboard.SetBreakFlag(&machine.breakPending);
  keyboard.SetPointerReports(options.pointerReports);
  int status;
  try {
    status = RunBound(machine, main, args, name);
    display.Refresh();
    keyboard.DropOwedReplies();
  } catch (...) {
    session->Restore();
    host.WriteTo(STDERR_FILENO);
    throw;
  }
  session->Restore();
  host.WriteTo(STDERR_FILENO);
  return status;
}

}  // namespace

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

int RunOnRealMachine(int argc, char** argv, std::string_view name, const ProgramMain& main,
                     HostOptions options) {
  std::string error;
  if (!PrepareProcessStart(error)) {
    std::cerr << name << ": " << error << "\n";
    return kHostFailureStatus;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::vector<KeyEvent>> scriptKeys;
  if (const char* script = std::getenv("KF_KEYS"); script != nullptr && *script != '\0') {
    scriptKeys.emplace();
    if (!LoadKeyScript(script, *scriptKeys, error)) {
      std::cerr << name << ": " << error << "\n";
      return kBadKeyScriptStatus;
    }
  }
  std::ostringstream warnings;
  auto mapped = MappedAdapter::OpenUsers(warnings, error);
  std::cerr << warnings.str();
  if (!mapped) {
    std::cerr << name << ": " << error << "\n";
    return kHostFailureStatus;
  }
  const UniqueFd terminal(OpenControllingTerminal());
  const int tty = terminal.Get();

  if (options.fullScreen && !scriptKeys) {
    if (tty < 0) {
      std::cerr << name
                << ": there is no terminal to show the screen on; run it in a terminal, "
                   "or give its keys in a script with KF_KEYS=FILE\n";
      return kHostFailureStatus;
    }
    return RunFullScreen(mapped->Card(), tty, args, name, main, options);
  }
  // The tools echo their text output; a scripted run of a full-screen program shows nothing.
  // Without a script there are no keys at all: a program that reads one ends with a clear
  // message.
  const std::vector<KeyEvent> noKeys;
  ScriptedKeyboard keyboard(ScriptedKeyboard::Typing::kOnDemand, scriptKeys ? *scriptKeys : noKeys);
  const int echoFd = options.fullScreen ? -1 : tty;
  SleepingClock clock;
  TerminalSpeaker speaker(echoFd, clock);
  EchoHost host(echoFd);
  Machine machine{mapped->Card(), keyboard, speaker, clock, host};
  return RunBound(machine, main, args, name);
}

}  // namespace kf
