#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"

namespace kf {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as every tool creates files
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

int ReadFully(int fd, std::uint8_t* to, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = read(fd, to + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return kDosOk;
}

}  // namespace

DosFile::~DosFile() {
  if (ownsFd_ && fd_ >= 0) close(fd_);
}

bool DosFile::IsReadOnly(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & kAnyWriteBit) == 0;
}

int DosFile::Open(const std::string& name, DosAccess access) {
  if (IsOpen()) Close();
  name_ = name;
  if (name.empty()) {
    fd_ = access == DosAccess::kRead ? STDIN_FILENO : STDOUT_FILENO;
    ownsFd_ = false;
    return kDosOk;
  }
  struct stat st {};
  if (stat(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
    if (access != DosAccess::kRead && (st.st_mode & kAnyWriteBit) == 0) return kDosAccessDenied;
  }
  const int flags = access == DosAccess::kRead    ? O_RDONLY
                    : access == DosAccess::kWrite ? O_WRONLY
                                                  : O_RDWR;
  const int fd = open(name.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, name);
  fd_ = fd;
  ownsFd_ = true;
  return kDosOk;
}

int DosFile::Create(const std::string& name) {
  if (IsOpen()) Close();
  name_ = name;
  if (name.empty()) {
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    return kDosOk;
  }
  if (IsReadOnly(name)) return kDosAccessDenied;
  struct stat st {};
  if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kDosAccessDenied;
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return DosErrorFromErrno(errno, name);
  fd_ = fd;
  ownsFd_ = true;
  return kDosOk;
}

int DosFile::ReadRecord(void* buffer, std::size_t size) {
  if (!IsOpen()) return kRtlFileNotOpen;
  std::size_t got = 0;
  const int error = ReadFully(fd_, static_cast<std::uint8_t*>(buffer), size, got);
  if (error != kDosOk) return error;
  return got == size ? kDosOk : kRtlDiskReadError;
}

int WriteFully(int fd, const void* buffer, std::size_t size) {
  const auto* from = static_cast<const std::uint8_t*>(buffer);
  std::size_t put = 0;
  while (put < size) {
    const ssize_t n = write(fd, from + put, size - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);  // a full disk maps to kRtlDiskWriteError
    }
    if (n == 0) return kRtlDiskWriteError;
    put += static_cast<std::size_t>(n);
  }
  return kDosOk;
}

int DosFile::ReadBlock(void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (!IsOpen()) return kRtlFileNotOpen;
  for (;;) {
    const ssize_t n = read(fd_, buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return kDosOk;
    }
    if (errno != EINTR) return DosErrorFromErrno(errno);
  }
}

int DosFile::WriteRecord(const void* buffer, std::size_t size) {
  if (!IsOpen()) return kRtlFileNotOpen;
  return WriteFully(fd_, buffer, size);
}

int DosFile::Close() {
  if (!IsOpen()) return kRtlFileNotOpen;
  int result = kDosOk;
  if (ownsFd_ && close(fd_) != 0) result = DosErrorFromErrno(errno);
  fd_ = -1;
  ownsFd_ = false;
  return result;
}

int DosFile::Erase(const std::string& name) {
  if (name.empty()) return kDosFileNotFound;
  struct stat st {};
  if (lstat(name.c_str(), &st) != 0) return DosErrorFromErrno(errno, name);
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  if (!S_ISLNK(st.st_mode) && (st.st_mode & kAnyWriteBit) == 0) return kDosAccessDenied;
  if (unlink(name.c_str()) != 0) return DosErrorFromErrno(errno, name);
  return kDosOk;
}

}  // namespace kf
