// Undoing half-done work when a signal ends the program: a temporary file removed, a file's old
// bytes put back, the card's font state given back. Each piece of work registers an action for
// as long as it runs; while any is registered the ending signals pass through a handler that
// first hands the signal to whatever handled it before (the terminal's restore, the Ctrl-Break
// flag, or the default action) and runs the actions only when the program is really ending.
#pragma once

#include <csignal>

namespace kf {

// `action(context)` runs, from the signal handler, if a signal ends the program while the
// object lives. The action must be async-signal-safe and must not touch what the destructor of
// its owner frees. Destruction only unregisters: the owner undoes its own work otherwise.
class OnSignalExit {
 public:
  using Action = void (*)(void* context);
  OnSignalExit(Action action, void* context);
  ~OnSignalExit();
  OnSignalExit(const OnSignalExit&) = delete;
  OnSignalExit& operator=(const OnSignalExit&) = delete;

 private:
  int slot_;
};

// Holds the ending signals back for its lifetime, so a step and its registration (a file's
// creation and its cleanup, a rename and the cleanup's end) happen together or not at all.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace kf
