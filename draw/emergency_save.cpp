#include "draw/emergency_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_file.h"
#include "platform/machine/machine.h"

namespace kf {
namespace {

constexpr const char* kNamelessCopy = "kfdraw.save";
constexpr const char* kCopyEnding = ".save";
constexpr const char* kBdfName = "copy.bdf";  // only its ending counts: the format
constexpr int kMostCopies = 1000;
constexpr mode_t kCopyMode = 0600;  // the work may be private; the owner can share it after

volatile std::sig_atomic_t gCaught = 0;
Machine* gMachine = nullptr;

void OnEndingSignal(int signal) {
  const int saved = errno;
  if (gCaught == 0) gCaught = signal;
  if (gMachine != nullptr) gMachine->breakPending = 1;
  // A terminal's resize wake-up gets a key read that is just about to wait going again.
  raise(SIGWINCH);
  errno = saved;
}

}  // namespace

EndingSignalCatcher::EndingSignalCatcher(Machine& machine) {
  gMachine = &machine;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read wakes up
  sigaction(SIGHUP, nullptr, &oldHangUp_);
  sigaction(SIGTERM, nullptr, &oldTerminate_);
  // A signal the program was started to ignore (nohup) stays ignored.
  if (oldHangUp_.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
  if (oldTerminate_.sa_handler != SIG_IGN) sigaction(SIGTERM, &action, nullptr);
}

EndingSignalCatcher::~EndingSignalCatcher() {
  sigaction(SIGHUP, &oldHangUp_, nullptr);
  sigaction(SIGTERM, &oldTerminate_, nullptr);
  gMachine = nullptr;
}

int CaughtEndingSignal() { return gCaught; }
void ForgetEndingSignal() { gCaught = 0; }

bool WriteBesideFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes,
                     std::string& written, std::string& reason) {
  const std::string base = fileName.empty() ? kNamelessCopy : fileName + kCopyEnding;
  for (int number = 0; number < kMostCopies; ++number) {
    const std::string name = number == 0 ? base : base + "." + std::to_string(number);
    const int fd =
        open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      reason = std::strerror(errno);
      return false;
    }
    const bool ok = WriteFully(fd, bytes.data(), bytes.size()) == kDosOk && fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0 || !ok) {
      reason = std::strerror(ok ? errno : error);
      unlink(name.c_str());
      return false;
    }
    written = name;
    return true;
  }
  reason = "every name from " + base + " to " + base + "." + std::to_string(kMostCopies - 1) +
           " is taken";
  return false;
}

bool EncodeForCopy(const GlyphFont& font, const FontOrigin& origin,
                   std::vector<std::uint8_t>& bytes, std::string& reason, bool& asBdf) {
  FontOrigin saved;
  asBdf = origin.Format() == fonts::FontFormat::kPcf;
  return EncodeDrawFile(font, asBdf ? OriginForName(kBdfName, font.shape) : origin, bytes, saved,
                        reason);
}

}  // namespace kf
