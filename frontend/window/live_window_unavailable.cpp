// The build without SDL2: everything else works, the window says why it is missing.
#include "frontend/window/live_window.h"

namespace kf {

bool LiveWindowBuilt() { return false; }

int RunLiveWindow(const Adapter&, const LiveWindowOptions&, std::string& error) {
  error = "this kfscreen was built without SDL2; install libsdl2-dev and rebuild to get the window";
  return 1;
}

}  // namespace kf
