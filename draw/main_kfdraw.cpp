#include <iostream>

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
  return kf::RunFullScreenOnRealMachine(argc, argv, "kfdraw", run, {.pointerReports = true});
}
