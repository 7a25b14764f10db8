#include "frontend/host/full_screen_host.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "frontend/host/real_machine.h"
#include "frontend/terminal/terminal_display.h"
#include "frontend/terminal/terminal_keyboard.h"
#include "frontend/terminal/terminal_profile.h"
#include "frontend/terminal/terminal_session.h"

namespace kf {
namespace {

// The program on the terminal's full screen; the terminal is given back before any message
// for the user is written, whichever way the program ends.
int RunFullScreen(Adapter card, int tty, const std::vector<std::string>& args,
                  std::string_view name, const ProgramMain& main, FullScreenOptions options) {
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
    status = RunWithBreakOnInterrupt(machine, main, args, name);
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

int RunFullScreenOnRealMachine(int argc, char** argv, std::string_view name,
                               const ProgramMain& main, FullScreenOptions options) {
  HostStart start;
  int exitStatus = 0;
  if (!StartOnRealMachine(argc, argv, name, start, exitStatus)) return exitStatus;
  // A scripted run shows nothing.
  if (start.scriptKeys) return RunWithScriptedKeys(start, name, main, -1);
  const int tty = start.terminal.Get();
  if (tty < 0) {
    std::cerr << name
              << ": there is no terminal to show the screen on; run it in a terminal, "
                 "or give its keys in a script with KF_KEYS=FILE\n";
    return kHostFailureStatus;
  }
  return RunFullScreen(start.adapter->Card(), tty, start.args, name, main, options);
}

}  // namespace kf
