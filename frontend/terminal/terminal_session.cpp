#include "frontend/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_file.h"

// Present in sanitizer builds only: a sanitizer that stops the program on an error it found
// ends it without a signal, so it is asked to give the terminal back first.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace kf {
namespace {

constexpr std::size_t kSequenceBufferSize = 512;
constexpr std::size_t kReadChunk = 4096;
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGILL, SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// What the signal handlers need, prepared while the session opens.
struct SignalState {
  volatile std::sig_atomic_t active = 0;
  volatile std::sig_atomic_t redraw = 0;
  int fd = -1;
  int wakeRead = -1, wakeWrite = -1;
  termios saved{};
  termios raw{};
  char enter[kSequenceBufferSize]{};
  std::size_t enterLength = 0;
  char leave[kSequenceBufferSize]{};
  std::size_t leaveLength = 0;
  struct sigaction oldEnding[kEndingSignalCount] {};
  struct sigaction oldWinch {
  }, oldStop{};
};
SignalState gSignal;
bool gAtExitRegistered = false;

void Wake() {
  const char byte = 0;
  if (gSignal.wakeWrite >= 0) (void)!write(gSignal.wakeWrite, &byte, 1);
}

void GiveBack() {
  WriteToTerminal(gSignal.fd, {gSignal.leave, gSignal.leaveLength});
  // Flushing drops mouse reports still on their way, which would land in the shell.
  tcsetattr(gSignal.fd, TCSAFLUSH, &gSignal.saved);
}

void TakeOver() {
  tcsetattr(gSignal.fd, TCSADRAIN, &gSignal.raw);
  WriteToTerminal(gSignal.fd, {gSignal.enter, gSignal.enterLength});
}

// Gives the terminal back, then hands the signal on as it would have gone without us (to the
// default action, or to a handler that was there before, such as a sanitizer's report).
// A fault the processor raised comes again when the handler returns, to the handler put back;
// a signal sent (kill, raise, abort) is sent again.
void OnEndingSignal(int signal, siginfo_t* info, void*) {
  RestoreTerminalFromSignal();
  for (int i = 0; i < kEndingSignalCount; ++i)
    if (kEndingSignals[i] == signal) sigaction(signal, &gSignal.oldEnding[i], nullptr);
  const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
  if (fault && info != nullptr && info->si_code > 0) return;
  std::raise(signal);  // delivered once this handler returns
}

void OnResize(int) {
  const int saved = errno;
  Wake();
  errno = saved;
}

// Stopped from outside (raw mode never makes a SIGTSTP itself): the shell gets its terminal
// while the program sleeps, and the full screen comes back when it continues.
void OnStop(int) {
  const int saved = errno;
  if (gSignal.active) GiveBack();
  std::signal(SIGTSTP, SIG_DFL);
  std::raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here until SIGCONT
  struct sigaction again {};
  again.sa_handler = OnStop;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  if (gSignal.active) {
    TakeOver();
    gSignal.redraw = 1;
    Wake();
  }
  errno = saved;
}

bool CopySequence(const std::string& text, char* buffer, std::size_t& length) {
  if (text.size() > kSequenceBufferSize) return false;
  std::memcpy(buffer, text.data(), text.size());
  length = text.size();
  return true;
}

termios RawModes(termios modes) {
  modes.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

void InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_sigaction = OnEndingSignal;
  action.sa_flags = SA_SIGINFO;
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &gSignal.oldEnding[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (gSignal.oldEnding[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
  action.sa_flags = 0;
  action.sa_handler = OnResize;  // no SA_RESTART: a waiting read wakes up
  sigaction(SIGWINCH, &action, &gSignal.oldWinch);
  action.sa_handler = OnStop;
  sigaction(SIGTSTP, &action, &gSignal.oldStop);
}

void RemoveHandlers() {
  for (int i = 0; i < kEndingSignalCount; ++i)
    sigaction(kEndingSignals[i], &gSignal.oldEnding[i], nullptr);
  sigaction(SIGWINCH, &gSignal.oldWinch, nullptr);
  sigaction(SIGTSTP, &gSignal.oldStop, nullptr);
}

// The signals that come from outside the program, not from a fault of its own.
sigset_t OutsideSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGWINCH, SIGTSTP, SIGXCPU})
    sigaddset(&set, signal);
  return set;
}

// Suspending is for a terminal whose modes make a byte of it, and for a program not started
// to ignore it (a shell without job control).
std::optional<std::uint8_t> SuspendByteOf(const termios& modes, const struct sigaction& stop) {
  if ((modes.c_lflag & ISIG) == 0 || stop.sa_handler == SIG_IGN) return std::nullopt;
  const cc_t byte = modes.c_cc[VSUSP];
  if (byte == _POSIX_VDISABLE) return std::nullopt;
  return static_cast<std::uint8_t>(byte);
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

// The one loop that writes to a terminal: the file layer's, which calls nothing but write()
// and maps errno through a switch, so it is safe in a signal handler too.
void WriteToTerminal(int fd, std::string_view bytes) {
  (void)WriteFully(fd, bytes.data(), bytes.size());
}

void HeldMessages::WriteTo(int fd) {
  WriteToTerminal(fd, messages_);
  messages_.clear();
}

std::string EnterSequence(const TerminalProfile& profile) {
  std::string text = profile.enterScreen + profile.autoWrapOff;
  if (profile.mouse) text += kMouseReportsOn;
  return text;
}

std::string LeaveSequence(const TerminalProfile& profile) {
  std::string text;
  if (profile.mouse) text += kMouseReportsOff;
  text += "\x1b[0m";
  if (profile.cursorShapes) text += kCursorShapeDefault;
  text += profile.showCursor + profile.autoWrapOn;
  // Without an alternate screen the shell starts again on a clear one.
  text += profile.leaveScreen.empty() ? std::string("\x1b[H\x1b[2J") : profile.leaveScreen;
  return text;
}

void RestoreTerminalFromSignal() {
  if (!gSignal.active) return;
  gSignal.active = 0;
  GiveBack();
}

std::unique_ptr<TerminalSession> TerminalSession::Open(int ttyFd, const TerminalProfile& profile,
                                                       std::string& error) {
  if (gSignal.active) {
    error = "the terminal is in use already";
    return nullptr;
  }
  termios saved{};
  if (!isatty(ttyFd) || tcgetattr(ttyFd, &saved) != 0) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    return nullptr;
  }
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot set up the terminal: ") + std::strerror(errno);
    return nullptr;
  }
  if (!CopySequence(EnterSequence(profile), gSignal.enter, gSignal.enterLength) ||
      !CopySequence(LeaveSequence(profile), gSignal.leave, gSignal.leaveLength)) {
    close(wake[0]);
    close(wake[1]);
    error = "the terminal's description has overlong control strings";
    return nullptr;
  }
  gSignal.fd = ttyFd;
  gSignal.saved = saved;
  gSignal.raw = RawModes(saved);
  gSignal.wakeRead = wake[0];
  gSignal.wakeWrite = wake[1];
  gSignal.redraw = 0;
  if (!gAtExitRegistered) {
    gAtExitRegistered = true;
    std::atexit(RestoreTerminalFromSignal);
    if (__sanitizer_set_death_callback != nullptr)
      __sanitizer_set_death_callback(RestoreTerminalFromSignal);
  }
  InstallHandlers();
  gSignal.active = 1;
  TakeOver();
  auto session = std::unique_ptr<TerminalSession>(new TerminalSession(ttyFd));
  session->suspendByte_ = SuspendByteOf(saved, gSignal.oldStop);
  session->enter_ = EnterSequence(profile);
  session->leave_ = LeaveSequence(profile);
  return session;
}

TerminalSession::~TerminalSession() { Restore(); }

void TerminalSession::Restore() {
  if (!active_) return;
  active_ = false;
  const sigset_t handled = HandledSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &handled, &previous);
  RestoreTerminalFromSignal();
  RemoveHandlers();
  close(gSignal.wakeRead);
  close(gSignal.wakeWrite);
  gSignal.wakeRead = gSignal.wakeWrite = -1;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

TerminalSize TerminalSession::Size() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col, size.ws_xpixel, size.ws_ypixel};
}

void TerminalSession::Write(std::string_view bytes) { WriteToTerminal(fd_, bytes); }

void TerminalSession::WriteWhole(std::string_view bytes) {
  const sigset_t outside = OutsideSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &outside, &previous);
  WriteToTerminal(fd_, bytes);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void TerminalSession::Suspend() {
  if (active_ && suspendByte_) std::raise(SIGTSTP);  // handled at once, by OnStop
}

TerminalSession::ReadResult TerminalSession::Read(std::string& into, int timeoutMs) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {gSignal.wakeRead, POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  if (ready < 0) return errno == EINTR ? ReadResult::kInterrupted : ReadResult::kClosed;
  if (ready == 0) return ReadResult::kTimeout;
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(gSignal.wakeRead, drain, sizeof drain) > 0) {
    }
    return ReadResult::kInterrupted;
  }
  if (fds[0].revents & POLLIN) {
    char bytes[kReadChunk];
    const ssize_t n = read(fd_, bytes, sizeof bytes);
    if (n > 0) {
      into.append(bytes, static_cast<std::size_t>(n));
      return ReadResult::kBytes;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return ReadResult::kInterrupted;
    return ReadResult::kClosed;
  }
  return ReadResult::kClosed;  // hung up or gone
}

bool TerminalSession::TakeRedrawRequest() {
  if (!gSignal.redraw) return false;
  gSignal.redraw = 0;
  return true;
}

void TerminalSession::DiscardInput() { tcflush(fd_, TCIFLUSH); }

// The mode is put back before the rest of the giving back, in the reverse order of taking.
bool TerminalSession::KeepModeOn(std::string_view on, std::string_view off) {
  if (!active_) return false;
  const std::string enter = enter_ + std::string(on), leave = std::string(off) + leave_;
  if (enter.size() > kSequenceBufferSize || leave.size() > kSequenceBufferSize) return false;
  const sigset_t handled = HandledSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &handled, &previous);
  CopySequence(enter, gSignal.enter, gSignal.enterLength);
  CopySequence(leave, gSignal.leave, gSignal.leaveLength);
  enter_ = enter;
  leave_ = leave;
  WriteToTerminal(fd_, on);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return true;
}

}  // namespace kf
