#include "editor/font_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file.h"

namespace kf {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr int kMaxSymbolicLinks = 40;  // as the kernel allows in one path
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
constexpr std::size_t kTempBaseChars = 100;  // keeps the temporary name within NAME_MAX
// Not a DOS number: the file layer's codes never reach it.
constexpr int kTargetIsTerminal = -100;
constexpr int kTargetIsReadOnly = -101;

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

// The path a name finally refers to, following symbolic links (dangling ones too), so that a
// save replaces the file a link names and keeps the link.
int ResolveLinks(const std::string& name, std::string& resolved) {
  std::string path = name;
  for (int depth = 0; depth <= kMaxSymbolicLinks; ++depth) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return DosErrorFromErrno(errno, path);
      resolved = path;
      return kDosOk;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = path;
      return kDosOk;
    }
    std::vector<char> target(PATH_MAX);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
    if (length < 0) return DosErrorFromErrno(errno, path);
    if (length == 0) return kDosPathNotFound;
    std::string next(target.data(), static_cast<std::size_t>(length));
    path = next.front() == '/' || path.find('/') == std::string::npos
               ? next
               : DirectoryOf(path) + "/" + next;
  }
  return kDosPathNotFound;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return kNewFileMode & ~mask;
}

int WriteToStandardOutput(Bytes set) {
  if (isatty(STDOUT_FILENO)) return kTargetIsTerminal;
  DosFile file;
  if (const int error = file.Create(""); error != kDosOk) return error;
  return file.WriteRecord(set.data(), set.size());
}

// Devices and pipes cannot be replaced by a rename; the bytes go to them directly.
int WriteToDevice(const std::string& path, Bytes set) {
  DosFile file;
  if (const int error = file.Open(path, DosAccess::kWrite); error != kDosOk) return error;
  if (isatty(file.Descriptor())) return kTargetIsTerminal;
  if (const int error = file.WriteRecord(set.data(), set.size()); error != kDosOk) return error;
  return file.Close();
}

// Writes all bytes into a new file beside `path`, flushes it to the disk, and only then
// renames it over `path`; any failure removes the new file and leaves `path` as it was.
int ReplaceFile(const std::string& path, Bytes set, bool exists, const struct stat& old) {
  const std::string directory = DirectoryOf(path);
  std::string temp = directory + "/." + BaseOf(path).substr(0, kTempBaseChars) + ".kfedit-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return DosErrorFromErrno(errno, temp);
  int error = kDosOk;
  const mode_t mode = exists ? old.st_mode & kPermissionBits : NewFileMode();
  if (exists && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    (void)!fchown(fd, old.st_uid, old.st_gid);  // keeps the owner where we may
  }
  if (fchmod(fd, mode) != 0) error = DosErrorFromErrno(errno);
  if (error == kDosOk) error = WriteFully(fd, set.data(), set.size());
  if (error == kDosOk && fsync(fd) != 0) error = DosErrorFromErrno(errno);
  if (close(fd) != 0 && error == kDosOk) error = DosErrorFromErrno(errno);
  if (error == kDosOk && rename(temp.c_str(), path.c_str()) != 0)
    error = DosErrorFromErrno(errno, path);
  if (error != kDosOk) {
    unlink(temp.c_str());
    return error;
  }
  const int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);  // the rename itself on the disk; the file is in place either way
    close(dirFd);
  }
  return kDosOk;
}

int WriteNamedFile(const std::string& name, Bytes set) {
  std::string path;
  if (const int error = ResolveLinks(name, path); error != kDosOk) return error;
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return DosErrorFromErrno(errno, path);
  if (exists) {
    if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
    if (!S_ISREG(st.st_mode)) return WriteToDevice(path, set);
    // As DOS would refuse to open the file for writing, though a rename would get past it.
    if (DosFile::IsReadOnly(path)) return kTargetIsReadOnly;
    if (access(path.c_str(), W_OK) != 0) return DosErrorFromErrno(errno, path);
  }
  return ReplaceFile(path, set, exists, st);
}

// What a DOS error number means to the user, for the could-not-be-saved line.
std::string SaveFailureReason(int dosError) {
  switch (dosError) {
    case kTargetIsTerminal:
      return "it is the terminal";
    case kTargetIsReadOnly:
      return "the file is read-only";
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
      return "the disk is write-protected";
    case kCriticalDriveNotReady:
      return "drive not ready";
    default:
      return "error " + std::to_string(dosError);
  }
}

}  // namespace

FontReadResult ReadFontFile(const std::string& name, CharSet& set) {
  DosFile file;
  // Read and write access, so a read-only file takes the not-found path; standard input for
  // the empty name can only be read.
  if (file.Open(name, name.empty() ? DosAccess::kRead : DosAccess::kReadWrite) != kDosOk)
    return FontReadResult::kCannotOpen;
  // The terminal the editor draws on gives keys, not a font.
  if (isatty(file.Descriptor())) return FontReadResult::kCannotOpen;
  CharSet read{};
  const int error = file.ReadRecord(read.data(), read.size());
  if (error == kRtlDiskReadError) return FontReadResult::kShort;
  if (error != kDosOk) return FontReadResult::kUnreadable;
  set = read;  // a failing close after a whole read loses nothing
  return FontReadResult::kLoaded;
}

bool WriteFontFile(const std::string& name, const CharSet& set, std::string& reason) {
  return WriteFileBytes(name, set, reason);
}

bool WriteFileBytes(const std::string& name, Bytes set, std::string& reason) {
  const int error = name.empty() ? WriteToStandardOutput(set) : WriteNamedFile(name, set);
  if (error == kDosOk) return true;
  reason = SaveFailureReason(error);
  return false;
}

}  // namespace kf
