#include <csignal>
#include <iostream>

#include "draw/emergency_save.h"
#include "draw/kfdraw.h"
#include "frontend/host/full_screen_host.h"

// The font is opened before the terminal is taken, so a file kfdraw cannot edit ends it with
// one line on a screen left as it was.
int main(int argc, char** argv) {
  kf::DrawStart start;
  std::string error;
  bool usage = false;
  if (!kf::PrepareDrawStart(std::vector<std::string>(argv + 1, argv + argc), start, error, usage)) {
    std::cerr << "kfdraw: " << error << "\n";
    return usage ? kf::kDrawUsageStatus : kf::kDrawRefusedStatus;
  }
  auto run = [&start](kf::Machine& machine, const std::vector<std::string>&) {
    kf::RunKfdraw(machine, std::move(start));
  };
  const int status =
      kf::RunFullScreenOnRealMachine(argc, argv, "kfdraw", run, {.pointerReports = true});
  // Ended by SIGHUP or SIGTERM, with the work kept and the terminal given back: the status
  // says so, as the signal's own action would have.
  if (const int signal = kf::CaughtEndingSignal(); signal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return status;
}
