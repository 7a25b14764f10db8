#include "frontend/host/real_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/adapterfile/adapter_file.h"
#include "platform/common/cp437.h"

namespace kf {
namespace {

Machine* gMachine = nullptr;

// The first Ctrl-C is Ctrl-Break, acted on at the next key read or text output; a second one,
// while the program is blocked elsewhere, ends it the ordinary way.
void OnInterrupt(int) {
  if (gMachine != nullptr && !gMachine->breakPending) {
    gMachine->breakPending = 1;
    return;
  }
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

int OpenControllingTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

void TerminalSpeaker::Tone(unsigned, unsigned ms) {
  if (ttyFd_ >= 0) WriteAll(ttyFd_, "\a");
  Delay(ms);
}

void TerminalSpeaker::Delay(unsigned ms) {
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void EchoHost::TextOutput(std::string_view bytes) {
  if (ttyFd_ < 0) return;
  std::string out;
  for (char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == '\r' || code == '\n' || code == '\b') out += c;
    else if (code == 7) continue;  // the kit's bell sounds through the speaker
    else AppendUtf8(out, Cp437ToUnicode(code));
  }
  WriteAll(ttyFd_, out);
}

void EchoHost::ConsoleMessage(std::string_view text) { WriteAll(STDERR_FILENO, text); }

int RunOnRealMachine(int argc, char** argv, std::string_view name, const ProgramMain& main, HostOptions) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::string path = AdapterFilePath(error);
  if (path.empty()) {
    std::cerr << name << ": " << error << "\n";
    return 1;
  }
  std::ostringstream warnings;
  auto mapped = MappedAdapter::Open(path, warnings, error);
  std::cerr << warnings.str();
  if (!mapped) {
    std::cerr << name << ": " << error << "\n";
    return 1;
  }
  const int tty = OpenControllingTerminal();
  NoKeyboard keyboard;
  TerminalSpeaker speaker(tty);
  EchoHost host(tty);
  Machine machine{Adapter(mapped->State()), keyboard, speaker, host};
  gMachine = &machine;
  std::signal(SIGINT, OnInterrupt);
  const int status = RunProgram(machine, main, args, name);
  std::signal(SIGINT, SIG_DFL);
  gMachine = nullptr;
  if (tty >= 0) close(tty);
  return status;
}

}  // namespace kf
