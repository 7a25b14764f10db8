#include "tools/paint/data_table.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"

namespace kf {
namespace {

constexpr std::uint8_t kQuote = '"';
constexpr std::uint8_t kComma = ',';
constexpr std::uint8_t kCr = 13;

}  // namespace

std::size_t MemoryByteSource::Read(std::uint8_t* to, std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size());
  std::memcpy(to, bytes_.data(), count);
  bytes_.remove_prefix(count);
  return count;
}

// Whole blocks: a call per byte would cost more than all the rest of the reading.
std::size_t FileByteSource::Read(std::uint8_t* to, std::size_t size) {
  std::size_t got = 0;
  if (const int error = file_.ReadBlock(to, size, got); error != kDosOk) RunError(error, place_);
  return got;
}

std::int16_t DataTableNumber(std::string_view text) {
  std::int32_t value = 0;
  ConvertNumber(text, value);  // a field that is no number is 0
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

bool DataTableReader::Refill() {
  if (exhausted_) return false;
  at_ = 0;
  end_ = source_.Read(buffer_.data(), buffer_.size());
  exhausted_ = end_ == 0;
  return !exhausted_;
}

void DataTableReader::EndedInsideRecord() {
  RunError(kRtlDiskReadError, place_ + ", which ends inside a record");
}

void DataTableReader::Skip(int count) {
  for (int i = 0; i < count; ++i) {
    if (!Available()) EndedInsideRecord();
    ++at_;
  }
}

void DataTableReader::ReadField(std::uint8_t terminator, Field& field) {
  field.size = 0;
  for (;;) {
    if (!Available()) EndedInsideRecord();
    const std::uint8_t* const from = buffer_.data() + at_;
    const std::size_t left = end_ - at_;
    const auto* found = static_cast<const std::uint8_t*>(std::memchr(from, terminator, left));
    const std::size_t span = found != nullptr ? static_cast<std::size_t>(found - from) : left;
    // Past kMaxFieldChars the characters are read and lost.
    const std::size_t kept = std::min(span, kMaxFieldChars - field.size);
    std::memcpy(field.chars.data() + field.size, from, kept);
    field.size += kept;
    at_ += span;
    if (found != nullptr) {
      ++at_;  // the terminator
      return;
    }
  }
}

std::int16_t DataTableReader::ReadNumberField(std::uint8_t terminator) {
  ReadField(terminator, field_);
  return DataTableNumber(field_.View());
}

void DataTableReader::ReadRecord(DataTableRecord& record) {
  Skip(1);  // the command's opening quote
  ReadField(kQuote, field_);
  record.command.assign(field_.View());
  Skip(2);  // the comma and the text's opening quote
  ReadField(kQuote, field_);
  record.text.assign(field_.View());
  Skip(1);  // the comma after the text
  record.fg = ReadNumberField(kComma);
  record.bg = ReadNumberField(kComma);
  record.x1 = ReadNumberField(kComma);
  record.y1 = ReadNumberField(kComma);
  record.x2 = ReadNumberField(kComma);
  record.y2 = ReadNumberField(kCr);
  // The record is complete with its CR; the LF after it may be missing at the very end.
  if (Available()) ++at_;
}

}  // namespace kf
