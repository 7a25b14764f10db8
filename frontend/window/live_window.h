// A window that shows the adapter as the card draws it, live, while other programs change the
// shared adapter file. Whatever draws the window stays inside this folder.
#pragma once

#include <chrono>
#include <string>

#include "platform/adapter/adapter.h"

namespace kf {

// The window's exit status when no display can be opened, so a script can tell that apart.
inline constexpr int kNoDisplayStatus = 3;

// How often the window looks at the shared state and its events. Frequent enough for the
// cursor's blink (8 frames of 70 a second), rare enough to keep an idle window near 0% CPU.
inline constexpr std::chrono::milliseconds kLiveWindowPollInterval{30};

struct LiveWindowOptions {
  std::chrono::milliseconds timeout{0};  // closes by itself after this long; 0 never
  std::string frameDumpPath;             // each drawn frame is also written here as a PNG
};

// False where the build has no window (SDL2 was missing).
bool LiveWindowBuilt();

// Shows the shared card until the window is closed (close button, Escape, SIGINT or SIGTERM) or the
// timeout ends; redraws only when its generation or the visible blink phase changes. Returns
// the exit status: 0, kNoDisplayStatus, or 1 with `error` set.
int RunLiveWindow(const Adapter& shared, const LiveWindowOptions& options, std::string& error);

}  // namespace kf
