#include "tools/paint/data_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dos/dos.h"

namespace kf {
namespace {

constexpr std::uint8_t kQuote = '"';
constexpr std::uint8_t kComma = ',';
constexpr std::uint8_t kCr = 13;

// A number field is read eight bytes at a time, as one 64-bit word (first byte lowest), so the
// usual field of a few plain digits costs no branch per character. Fewer than eight digits
// never reach the conversion's limit, so they need none of its checks.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighNibbles = 0xF0 * kEachByte;
constexpr std::uint64_t kAsciiZeros = '0' * kEachByte;

std::uint64_t Word(const std::uint8_t* at) {
  std::uint64_t eight;
  std::memcpy(&eight, at, sizeof eight);
  return eight;
}

// How many of the word's bytes, from the first, are the digits 0-9.
std::size_t LeadingDigits(std::uint64_t eight) {
  // A byte is a digit when it is 3x and stays 3x with 6 added; a carry out of a byte of FAh or
  // more only spoils the bytes after it, which come after a non-digit anyway.
  const std::uint64_t notDigit = ((eight & kHighNibbles) ^ kAsciiZeros) |
                                 (((eight + 6 * kEachByte) & kHighNibbles) ^ kAsciiZeros);
  return notDigit == 0 ? sizeof eight : static_cast<std::size_t>(std::countr_zero(notDigit)) / 8;
}

// The index of the word's first byte equal to `byte`, or 8 when none is.
std::size_t FirstByteEqual(std::uint64_t eight, std::uint8_t byte) {
  // Equal bytes become zero; a zero byte is the first to borrow and keeps its top bit set.
  const std::uint64_t x = eight ^ (byte * kEachByte);
  const std::uint64_t zeros = (x - kEachByte) & ~x & (0x80 * kEachByte);
  return zeros == 0 ? sizeof eight : static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
}

// The value of the first `digits` (1 to 7) bytes of the word, all digits.
std::uint32_t DigitsValue(std::uint64_t eight, std::size_t digits) {
  // Moved up so the last digit is the top byte; the bytes below become leading zeros. Then
  // neighbouring digits, pairs and fours are joined by multiplying in place.
  std::uint64_t value = (eight - kAsciiZeros) << (8 * (sizeof eight - digits));
  value = (value * (1 + (10 << 8))) >> 8 & 0x00FF00FF00FF00FF;
  value = (value * (1 + (100 << 16))) >> 16 & 0x0000FFFF0000FFFF;
  value = (value * (1 + (10000ULL << 32))) >> 32;
  return static_cast<std::uint32_t>(value);
}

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

void DataTableReader::SkipAcrossRefills(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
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

// The common record, held whole by the buffer, with fields of at most kMaxFieldChars and
// numbers of one to seven plain digits, is read where it lies. The record is not taken
// (`at_` stays) unless it was read to its end, so the general path can start it afresh.
bool DataTableReader::ReadRecordInBuffer(DataTableRecord& record) {
  const std::uint8_t* at = buffer_.data() + at_;
  const std::uint8_t* const end = buffer_.data() + end_;
  auto text = [&](std::size_t skipped, std::string& to) {
    if (static_cast<std::size_t>(end - at) <= skipped) return false;
    at += skipped;
    const std::uint8_t* close = nullptr;
    if (end - at >= 8) close = at + FirstByteEqual(Word(at), kQuote);
    if (close == nullptr || close == at + 8) {
      const auto left = std::min(static_cast<std::size_t>(end - at), kMaxFieldChars + 1);
      close = static_cast<const std::uint8_t*>(std::memchr(at, kQuote, left));
      if (close == nullptr) return false;
    }
    to.assign(reinterpret_cast<const char*>(at), static_cast<std::size_t>(close - at));
    at = close + 1;
    return true;
  };
  auto number = [&](std::uint8_t terminator, std::int16_t& to) {
    if (end - at < 8) return false;
    const std::uint64_t eight = Word(at);
    const std::size_t digits = LeadingDigits(eight);
    if (digits == 0 || digits == 8 || at[digits] != terminator) return false;
    to = static_cast<std::int16_t>(static_cast<std::uint16_t>(DigitsValue(eight, digits)));
    at += digits + 1;
    return true;
  };
  // The opening quote; the comma and the text's opening quote; the comma after the text.
  if (!text(1, record.command) || !text(2, record.text) || end - at < 1) return false;
  ++at;
  if (!number(kComma, record.fg) || !number(kComma, record.bg) || !number(kComma, record.x1) ||
      !number(kComma, record.y1) || !number(kComma, record.x2) || !number(kCr, record.y2))
    return false;
  if (at == end) return false;  // whether an LF follows is for the next block to tell
  at_ = static_cast<std::size_t>(at + 1 - buffer_.data());
  return true;
}

void DataTableReader::ReadRecord(DataTableRecord& record) {
  if (ReadRecordInBuffer(record)) return;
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

std::int16_t DataTableReader::ReadNumberField(std::uint8_t terminator) {
  ReadField(terminator, field_);
  return DataTableNumber(field_.View());
}

}  // namespace kf
