#include "platform/files/exit_cleanup.h"

#include <cerrno>
#include <cstddef>

namespace kf {
namespace {

// Every signal whose default action ends the process and that a handler can catch.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT, SIGSEGV,
                                  SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP,   SIGSYS};
constexpr std::size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
constexpr int kSlotCount = 8;  // far more than the few pieces of work that nest

struct Slot {
  OnSignalExit::Action action = nullptr;
  void* context = nullptr;
};

// Changed only with the ending signals held, so the handler always sees whole entries.
Slot gSlots[kSlotCount];
int gRegistered = 0;
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount];
volatile std::sig_atomic_t gActionsRan = 0;

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

int IndexOf(int signal) {
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (kEndingSignals[i] == signal) return static_cast<int>(i);
  return -1;
}

bool IsDefault(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

// A fault the processor raised comes again when the handler returns; one sent by kill or raise
// does not.
bool IsRaisedFault(int signal, const siginfo_t* info) {
  const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
  return fault && info != nullptr && info->si_code > 0;
}

// After the earlier handler has had the signal: the program ends once this handler returns if
// the default action is back and the signal is waiting (or the fault will come again).
bool EndsOnReturn(int signal, const siginfo_t* info) {
  struct sigaction now {};
  if (sigaction(signal, nullptr, &now) != 0 || !IsDefault(now)) return false;
  if (IsRaisedFault(signal, info)) return true;
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
}

void RunActions() {
  if (gActionsRan) return;
  gActionsRan = 1;
  for (int i = kSlotCount - 1; i >= 0; --i)
    if (gSlots[i].action != nullptr) gSlots[i].action(gSlots[i].context);
}

void OnEndingSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const int index = IndexOf(signal);
  if (index < 0) return;
  const struct sigaction previous = gPrevious[index];
  if (IsDefault(previous)) {
    sigaction(signal, &previous, nullptr);
    // Held while this handler runs, so it arrives with the default action once it returns.
    if (!IsRaisedFault(signal, info)) raise(signal);
    RunActions();
  } else {
    if ((previous.sa_flags & SA_SIGINFO) != 0)
      previous.sa_sigaction(signal, info, context);
    else
      previous.sa_handler(signal);
    if (EndsOnReturn(signal, info)) RunActions();
  }
  errno = savedErrno;
}

void InstallHandlers() {
  struct sigaction ours {};
  ours.sa_sigaction = OnEndingSignal;
  ours.sa_mask = EndingSignalSet();
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    gInstalled[i] = false;
    if (sigaction(kEndingSignals[i], nullptr, &gPrevious[i]) != 0) continue;
    // An ignored signal ends nothing; it stays ignored.
    if ((gPrevious[i].sa_flags & SA_SIGINFO) == 0 && gPrevious[i].sa_handler == SIG_IGN) continue;
    // Waiting calls go on or wake up as they did with the earlier handler.
    ours.sa_flags = SA_SIGINFO | (gPrevious[i].sa_flags & SA_RESTART);
    gInstalled[i] = sigaction(kEndingSignals[i], &ours, nullptr) == 0;
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (!gInstalled[i]) continue;
    gInstalled[i] = false;
    // An earlier handler that already put its own predecessor back keeps that.
    struct sigaction now {};
    if (sigaction(kEndingSignals[i], nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) != 0 &&
        now.sa_sigaction == OnEndingSignal)
      sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
  }
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t set = EndingSignalSet();
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

OnSignalExit::OnSignalExit(Action action, void* context) : slot_(-1) {
  const EndingSignalsHeld held;
  for (int i = 0; i < kSlotCount; ++i) {
    if (gSlots[i].action != nullptr) continue;
    gSlots[i] = {action, context};
    slot_ = i;
    break;
  }
  if (slot_ < 0) return;
  if (gRegistered++ == 0) {
    gActionsRan = 0;
    InstallHandlers();
  }
}

OnSignalExit::~OnSignalExit() {
  if (slot_ < 0) return;
  const EndingSignalsHeld held;
  gSlots[slot_] = {};
  if (--gRegistered == 0) RemoveHandlers();
}

}  // namespace kf
