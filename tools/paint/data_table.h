// The data table reader. It is driven by characters, not lines: each field ends at one
// terminating character and the separators between fields are skipped by count, unseen. It
// streams, so memory stays the same whatever the size of the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/dos_file.h"

namespace kf {

inline constexpr std::size_t kMaxFieldChars = 255;
inline constexpr std::uint8_t kCtrlZ = 26;  // ends the table where a record would begin

// Fields are found and copied 16 bytes at a time.
inline constexpr std::size_t kFieldChunk = 16;

// A text field of at most kMaxFieldChars; the characters past them are read and lost. Held in
// place, so reading a record allocates nothing. Room for whole chunks, so copies need no tail.
struct FieldText {
  std::array<char, (kMaxFieldChars + kFieldChunk - 1) / kFieldChunk * kFieldChunk> chars;
  std::size_t size = 0;
  std::string_view View() const { return {chars.data(), size}; }
  operator std::string_view() const { return View(); }
  bool operator==(std::string_view other) const { return View() == other; }
};

struct DataTableRecord {
  FieldText command;
  FieldText text;
  std::int16_t fg = 0;
  std::int16_t bg = 0;
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;
  std::int16_t x2 = 0;
  std::int16_t y2 = 0;
};

// Where the reader's bytes come from: the data table file, or memory in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `to`; 0 only when no byte is left. A read error ends the program.
  virtual std::size_t Read(std::uint8_t* to, std::size_t size) = 0;
};

// The bytes are not copied: they must outlive the source.
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* to, std::size_t size) override;

 private:
  std::string_view bytes_;
};

// Reads an open data table in large blocks; `place` names it in a read error's report.
class FileByteSource : public ByteSource {
 public:
  FileByteSource(DosFile& file, std::string place) : file_(file), place_(std::move(place)) {}
  std::size_t Read(std::uint8_t* to, std::size_t size) override;

 private:
  DosFile& file_;
  std::string place_;
};

class DataTableReader {
 public:
  // `place` names the table in the report of a table that ends inside a record.
  DataTableReader(ByteSource& source, std::string place)
      : source_(source), place_(std::move(place)) {}

  // True when no byte is left or the next one is a Ctrl-Z; takes nothing.
  bool AtEnd() { return !Available() || buffer_[at_] == kCtrlZ; }
  // Fills `record` with the next record. A table that ends before the record's CR is a failure
  // (kRtlDiskReadError), so a table written wrongly is never taken as read to its end.
  void ReadRecord(DataTableRecord& record);

 private:
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  bool Available() { return at_ < end_ || Refill(); }
  bool Refill();
  [[noreturn]] void EndedInsideRecord();
  void Skip(std::size_t count) {
    if (end_ - at_ >= count)
      at_ += count;
    else
      SkipAcrossRefills(count);
  }
  void SkipAcrossRefills(std::size_t count);
  // Reads up to `terminator` and takes it.
  void ReadField(std::uint8_t terminator, FieldText& field);
  std::int16_t ReadNumberField(std::uint8_t terminator);
  // The same record, faster, where the buffer holds it all; false, having taken nothing,
  // for any record it does not read.
  bool ReadRecordInBuffer(DataTableRecord& record);
  // Any record, a field at a time.
  [[gnu::noinline]] void ReadRecordByFields(DataTableRecord& record);

  ByteSource& source_;
  std::string place_;
  // Two chunks' room past the bytes read, so the last of them can be looked at in chunks;
  // what lies there is never taken as read.
  std::array<std::uint8_t, kBufferBytes + 2 * kFieldChunk> buffer_{};
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;
  FieldText field_;  // a number field
};

// The run time's conversion, of which the table keeps the low 16 bits as a signed number.
std::int16_t DataTableNumber(std::string_view text);

}  // namespace kf
