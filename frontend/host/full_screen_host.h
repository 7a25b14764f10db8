// Binds a full-screen program to the real adapter file and the user's terminal: its keys from
// the terminal and the card mirrored on it, as text or as pictures. With KF_KEYS=FILE it runs
// on the script's keys instead and shows nothing.
#pragma once

#include <string_view>

#include "platform/machine/machine.h"

namespace kf {

struct FullScreenOptions {
  // The mouse reports where it is pressed, dragged and released (a program that draws).
  bool pointerReports = false;
};

int RunFullScreenOnRealMachine(int argc, char** argv, std::string_view name,
                               const ProgramMain& main, FullScreenOptions options = {});

}  // namespace kf
