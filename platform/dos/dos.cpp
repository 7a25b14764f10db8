#include "platform/dos/dos.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace kf {

void Halt(int status) { throw ProgramExit{status}; }

void RunError(int code, std::string place) { throw RunTimeError{code, std::move(place)}; }

std::string RunTimeErrorReport(const RunTimeError& error) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", error.code % 1000);
  return "Runtime error " + std::string(number) + " at " + error.place + ".\n";
}

int RunTimeErrorStatus(const RunTimeError& error) { return error.code % 256; }

bool ConvertNumber(std::string_view text, std::int32_t& value) {
  value = 0;
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const bool hex = at < text.size() && text[at] == '$';
  if (hex) ++at;
  if (at == text.size()) return false;
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : 2147483647u;
  std::uint64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  const auto bits = static_cast<std::uint32_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
  return true;
}

int DosErrorFromErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      const std::size_t slash = path.find_last_of('/');
      if (slash == std::string::npos || slash == 0) return kDosFileNotFound;
      struct stat st {};
      const std::string parent = path.substr(0, slash);
      return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kDosFileNotFound
                                                                   : kDosPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case EBUSY:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case EINVAL:
      return kDosInvalidAccess;
    case EROFS:
      return kCriticalWriteProtect;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kCriticalDriveNotReady;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kRtlDiskWriteError;
    case EPIPE:  // nobody reads the pipe any more
      return kCriticalWriteFault;
    default:
      return kCriticalGeneralFailure;
  }
}

}  // namespace kf
