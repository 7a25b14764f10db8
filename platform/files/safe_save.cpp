#include "platform/files/safe_save.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/common/unique_fd.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_file.h"
#include "platform/files/exit_cleanup.h"

namespace kf {
namespace {

constexpr int kMaxSymbolicLinks = 40;  // as the kernel allows in one path
constexpr mode_t kNewFileMode = 0666;  // less the umask, as every tool creates files
constexpr mode_t kPrivateMode = 0600;  // a replacement until it has the old file's mode
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr std::size_t kTempBaseChars = 100;  // keeps the temporary name within NAME_MAX
constexpr std::size_t kTempTagChars = 16;
constexpr std::size_t kTempRandomChars = 6;
constexpr int kTempNameTries = 100;

constexpr const char* kReasonTerminal = "it is the terminal";
// Short, so that the line that shows them has room for the name too.
constexpr const char* kReasonReadOnly = "it is read-only";
constexpr const char* kReasonForeignLink = "not your link";
constexpr const char* kReasonSwapped = "replaced midway";

struct Outcome {
  int error = kDosOk;
  std::string reason;  // empty: the usual words for `error`
};

std::string FailureReason(int dosError);

Outcome Failed(int error, std::string reason = {}) { return {error, std::move(reason)}; }

// The file a save writes: its directory, opened once, and its name there.
struct Target {
  std::string path;  // as followed; tells a missing file from a missing path
  UniqueFd dir;
  std::string base;
  bool exists = false;
  struct stat st {};
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// `base` in `dir` is the file open on `fd`.
bool NameIsFile(int dir, const char* base, int fd) {
  struct stat named {};
  struct stat opened {};
  return fstatat(dir, base, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
         SameFile(named, opened);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kernel's protected-symlinks rule: in a sticky world-writable directory a link is followed
// only by its owner, or when the directory's owner made it.
bool MayFollowLink(int dir, const struct stat& link) {
  struct stat parent {};
  if (fstat(dir, &parent) != 0) return false;
  const mode_t shared = S_ISVTX | S_IWOTH;
  if ((parent.st_mode & shared) != shared) return true;
  return link.st_uid == geteuid() || link.st_uid == parent.st_uid;
}

// A name that ends in a slash, "." or ".." is a directory, if anything.
bool NamesDirectoryItself(const std::string& base) {
  return base.empty() || base == "." || base == "..";
}

// Follows symbolic links (dangling ones too), each one looked at in its own opened directory.
Outcome FindTarget(const std::string& name, Target& target) {
  std::string path = name;
  for (int depth = 0; depth <= kMaxSymbolicLinks; ++depth) {
    target.path = path;
    target.base = BaseOf(path);
    if (NamesDirectoryItself(target.base)) {
      const UniqueFd dir(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      return Failed(dir.Get() >= 0 ? kDosAccessDenied : DosErrorFromErrno(errno, path));
    }
    target.dir = UniqueFd(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.dir.Get() < 0)
      return Failed(errno == ENOENT || errno == ENOTDIR ? kDosPathNotFound
                                                        : DosErrorFromErrno(errno, path));
    struct stat st {};
    if (fstatat(target.dir.Get(), target.base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return Failed(DosErrorFromErrno(errno, path));
      target.exists = false;
      return {};
    }
    if (!S_ISLNK(st.st_mode)) {
      target.exists = true;
      target.st = st;
      return {};
    }
    if (!MayFollowLink(target.dir.Get(), st)) return Failed(kDosAccessDenied, kReasonForeignLink);
    std::vector<char> link(PATH_MAX);
    const ssize_t length =
        readlinkat(target.dir.Get(), target.base.c_str(), link.data(), link.size() - 1);
    if (length < 0) return Failed(DosErrorFromErrno(errno, path));
    if (length == 0) return Failed(kDosPathNotFound);
    const std::string next(link.data(), static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return Failed(kDosPathNotFound);
}

Outcome WriteToStandardOutput(std::span<const std::uint8_t> bytes) {
  if (isatty(STDOUT_FILENO)) return Failed(kDosAccessDenied, kReasonTerminal);
  return Failed(WriteFully(STDOUT_FILENO, bytes.data(), bytes.size()));
}

// Devices and pipes cannot be replaced by a rename; the bytes go to them directly.
Outcome WriteToDevice(const Target& target, std::span<const std::uint8_t> bytes) {
  const UniqueFd fd(
      openat(target.dir.Get(), target.base.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) return Failed(DosErrorFromErrno(errno, target.path));
  if (isatty(fd.Get())) return Failed(kDosAccessDenied, kReasonTerminal);
  return Failed(WriteFully(fd.Get(), bytes.data(), bytes.size()));
}

int WriteAt(int fd, const std::uint8_t* bytes, std::size_t size) {
  std::size_t put = 0;
  while (put < size) {
    const ssize_t n = pwrite(fd, bytes + put, size - put, static_cast<off_t>(put));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    put += static_cast<std::size_t>(n);
  }
  return 0;
}

// The whole file from its start; false when it cannot be read.
bool ReadWhole(int fd, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kChunk = 64 * 1024;
  bytes.clear();
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + kChunk);
    const ssize_t n = pread(fd, bytes.data() + at, kChunk, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) {
      bytes.resize(at);
      continue;
    }
    if (n < 0) return false;
    bytes.resize(at + static_cast<std::size_t>(n));
    if (n == 0) return true;
  }
}

// What the old bytes need to come back, from the failing write or from a signal handler.
struct OldBytes {
  int fd;
  const std::uint8_t* bytes;
  std::size_t size;
};

// 0, or the errno of the failing step; safe in a signal handler.
int WriteWhole(int fd, std::span<const std::uint8_t> bytes) {
  if (const int error = WriteAt(fd, bytes.data(), bytes.size()); error != 0) return error;
  if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  return fsync(fd) != 0 ? errno : 0;
}

bool PutBack(const OldBytes& old) { return WriteWhole(old.fd, {old.bytes, old.size}) == 0; }

void PutBackOnSignal(void* context) { PutBack(*static_cast<const OldBytes*>(context)); }

// The file keeps its inode, so its links, owner and mode; the old bytes stay in memory until
// the new ones are on the disk.
Outcome WriteInPlace(const Target& target, std::span<const std::uint8_t> bytes) {
  const UniqueFd fd(
      openat(target.dir.Get(), target.base.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) return Failed(DosErrorFromErrno(errno, target.path));
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0 || !SameFile(st, target.st) || !S_ISREG(st.st_mode))
    return Failed(kDosAccessDenied, kReasonSwapped);
  std::vector<std::uint8_t> kept;
  if (!ReadWhole(fd.Get(), kept)) return Failed(DosErrorFromErrno(errno, target.path));
  OldBytes old{fd.Get(), kept.data(), kept.size()};
  std::optional<OnSignalExit> putBackOnSignal(std::in_place, PutBackOnSignal, &old);
  if (const int error = WriteWhole(fd.Get(), bytes); error != 0) {
    const int dosError = DosErrorFromErrno(error, target.path);
    if (PutBack(old)) return Failed(dosError);
    return Failed(dosError, FailureReason(dosError) + ", old bytes lost");
  }
  putBackOnSignal.reset();  // the new bytes are whole on the disk
  if (!NameIsFile(target.dir.Get(), target.base.c_str(), fd.Get()))
    return Failed(kDosAccessDenied, kReasonSwapped);
  return {};
}

// What the signal handler needs to remove the new file, and only while it is ours.
struct TempCleanup {
  int dir = -1;
  char name[NAME_MAX + 1] = {};
  struct stat file {};
};

void RemoveTempOnSignal(void* context) {
  const auto* temp = static_cast<const TempCleanup*>(context);
  struct stat st {};
  if (fstatat(temp->dir, temp->name, &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, temp->file))
    unlinkat(temp->dir, temp->name, 0);
}

std::string ProgramTag() {
  return std::string(program_invocation_short_name).substr(0, kTempTagChars);
}

std::string RandomChars(std::size_t count) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> random(count);
  if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(count))
    for (std::size_t i = 0; i < count; ++i)
      random[i] = static_cast<unsigned char>(std::rand());  // O_EXCL still keeps it safe
  std::string text;
  for (unsigned char r : random) text += kAlphabet[r % (sizeof kAlphabet - 1)];
  return text;
}

// The new file beside the target, ".NAME.PROGRAM-XXXXXX": removed again by its destructor or
// by an ending signal unless it has been renamed over the target.
class TempFile {
 public:
  explicit TempFile(int dir) { cleanup_.dir = dir; }
  ~TempFile() { Remove(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // 0, or the errno of the failed creation.
  int Create(const std::string& base, mode_t mode) {
    // Characters, not one-character strings: GCC 12 at -O3 reports a false -Wrestrict overlap
    // for a one-character literal put in front of a temporary string (GCC bug 105329).
    const std::string prefix = '.' + base.substr(0, kTempBaseChars) + '.' + ProgramTag() + '-';
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
      const std::string name = prefix + RandomChars(kTempRandomChars);
      // Created and registered together, so no signal finds it unregistered.
      const EndingSignalsHeld held;
      const int fd = openat(cleanup_.dir, name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return errno;
      fd_ = UniqueFd(fd);
      fstat(fd, &cleanup_.file);
      std::memcpy(cleanup_.name, name.c_str(), name.size() + 1);
      onSignal_.emplace(RemoveTempOnSignal, &cleanup_);
      return 0;
    }
    return EEXIST;
  }

  int Fd() const { return fd_.Get(); }
  bool StillNamed() const { return NameIsFile(cleanup_.dir, cleanup_.name, fd_.Get()); }

  // 0, or the errno of the failed rename.
  int RenameOver(const std::string& base) {
    const EndingSignalsHeld held;
    if (renameat(cleanup_.dir, cleanup_.name, cleanup_.dir, base.c_str()) != 0) return errno;
    onSignal_.reset();
    return 0;
  }

  void Remove() {
    if (!onSignal_) return;
    RemoveTempOnSignal(&cleanup_);
    onSignal_.reset();
  }

 private:
  TempCleanup cleanup_;
  UniqueFd fd_;
  std::optional<OnSignalExit> onSignal_;
};

bool IsPermissionError(int error) { return error == EACCES || error == EPERM; }

// Gives the new file the old one's owner and group; false when this user cannot.
bool TakeOverOwner(int fd, const struct stat& old) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  if (st.st_uid == old.st_uid && st.st_gid == old.st_gid) return true;
  return fchown(fd, old.st_uid, old.st_gid) == 0;
}

// Replaces the target by a new file; falls back to writing in place where that cannot keep
// what the old file had.
Outcome ReplaceFile(const Target& target, std::span<const std::uint8_t> bytes) {
  TempFile temp(target.dir.Get());
  const int createError = temp.Create(target.base, target.exists ? kPrivateMode : kNewFileMode);
  if (createError != 0) {
    if (target.exists && IsPermissionError(createError)) return WriteInPlace(target, bytes);
    return Failed(DosErrorFromErrno(createError, target.path));
  }
  if (target.exists) {
    if (!TakeOverOwner(temp.Fd(), target.st)) {
      temp.Remove();
      return WriteInPlace(target, bytes);
    }
    if (fchmod(temp.Fd(), target.st.st_mode & kPermissionBits) != 0)
      return Failed(DosErrorFromErrno(errno));
  }
  if (const int error = WriteFully(temp.Fd(), bytes.data(), bytes.size()); error != kDosOk)
    return Failed(error);
  if (fsync(temp.Fd()) != 0) return Failed(DosErrorFromErrno(errno));
  // Another user who can write the directory may have put a file of theirs in its place.
  if (!temp.StillNamed()) return Failed(kDosAccessDenied, kReasonSwapped);
  if (const int error = temp.RenameOver(target.base); error != 0)
    return Failed(DosErrorFromErrno(error, target.path));
  if (!NameIsFile(target.dir.Get(), target.base.c_str(), temp.Fd()))
    return Failed(kDosAccessDenied, kReasonSwapped);
  fsync(target.dir.Get());  // the rename itself on the disk; the file is in place either way
  return {};
}

Outcome SaveNamedFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  Target target;
  if (Outcome found = FindTarget(name, target); found.error != kDosOk) return found;
  if (target.exists) {
    const mode_t mode = target.st.st_mode;
    if (S_ISDIR(mode)) return Failed(kDosAccessDenied);
    if (!S_ISREG(mode)) return WriteToDevice(target, bytes);
    // As DOS would refuse to open the file for writing, though a rename would get past it.
    if ((mode & kAnyWriteBit) == 0) return Failed(kDosAccessDenied, kReasonReadOnly);
    if (faccessat(target.dir.Get(), target.base.c_str(), W_OK, AT_EACCESS) != 0)
      return Failed(DosErrorFromErrno(errno, target.path));
    // A new file would leave the other names with the old bytes.
    if (target.st.st_nlink > 1) return WriteInPlace(target, bytes);
  }
  return ReplaceFile(target, bytes);
}

// What a DOS error number means to the user.
std::string FailureReason(int dosError) {
  switch (dosError) {
    case kDosFileNotFound:
    case kDosPathNotFound:
      return "path not found";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "access denied";
    case kRtlDiskWriteError:
      return "disk full";
    case kCriticalWriteProtect:
      return "write-protected";
    case kCriticalDriveNotReady:
      return "drive not ready";
    case kCriticalWriteFault:
      return "nothing reads the pipe";
    default:
      return "error " + std::to_string(dosError);
  }
}

}  // namespace

int SaveFileSafely(const std::string& path, std::span<const std::uint8_t> bytes,
                   std::string& reason) {
  const Outcome outcome = path.empty() ? WriteToStandardOutput(bytes) : SaveNamedFile(path, bytes);
  if (outcome.error != kDosOk)
    reason = outcome.reason.empty() ? FailureReason(outcome.error) : outcome.reason;
  return outcome.error;
}

}  // namespace kf
