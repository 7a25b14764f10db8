// DOS file semantics on Linux. The read-only attribute is a file without any write permission
// bit; it is honoured as DOS does (no opening for writing, no erasing), for root too. An empty
// name is standard input for reading and standard output for writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kf {

enum class DosAccess { kRead = 0, kWrite = 1, kReadWrite = 2 };

inline constexpr int kDosOk = 0;

// Every byte to `fd`, or a DOS error number (kRtlDiskWriteError when the disk takes fewer).
int WriteFully(int fd, const void* buffer, std::size_t size);

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Each returns kDosOk or a DOS error number.
  int Open(const std::string& name, DosAccess access);
  int Create(const std::string& name);
  // Exactly `size` bytes, or kRtlDiskReadError when the file holds fewer.
  int ReadRecord(void* buffer, std::size_t size);
  // Up to `size` bytes in one read; `got` is 0 only at the end.
  int ReadBlock(void* buffer, std::size_t size, std::size_t& got);
  // All `size` bytes, or kRtlDiskWriteError when fewer reach the disk.
  int WriteRecord(const void* buffer, std::size_t size);
  int Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  const std::string& Name() const { return name_; }

  static int Erase(const std::string& name);
  static bool IsReadOnly(const std::string& name);

 private:
  int fd_ = -1;
  bool ownsFd_ = false;
  std::string name_;
};

}  // namespace kf
