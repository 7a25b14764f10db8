#include "tools/paint/data_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dos/dos.h"

namespace kf {
namespace {

constexpr std::uint8_t kQuote = '"';
constexpr std::uint8_t kComma = ',';
constexpr std::uint8_t kCr = 13;

// The usual record is read without a branch per character: a short text field's end is found
// in one 64-bit word (first byte lowest), the numbers' ends in 32 bytes at once as masks of one
// bit a byte, and a long number's digits are joined in one word.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kAsciiZeros = '0' * kEachByte;

std::uint64_t Word(const std::uint8_t* at) {
  std::uint64_t eight;
  std::memcpy(&eight, at, sizeof eight);
  return eight;
}

// The index of the word's first byte equal to `byte`, or 8 when none is.
std::size_t FirstByteEqual(std::uint64_t eight, std::uint8_t byte) {
  // Equal bytes become zero; a zero byte is the first to borrow and keeps its top bit set.
  const std::uint64_t x = eight ^ (byte * kEachByte);
  const std::uint64_t zeros = (x - kEachByte) & ~x & (0x80 * kEachByte);
  return zeros == 0 ? sizeof eight : static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
}

// The value of the first `digits` (1 to 8) bytes of the word, all digits. Eight digits never
// reach the conversion's limit, so they need none of its checks.
std::uint32_t DigitsValue(std::uint64_t eight, std::size_t digits) {
  // Moved up so the last digit is the top byte; the bytes below become leading zeros. Then
  // neighbouring digits, pairs and fours are joined by multiplying in place.
  std::uint64_t value = (eight - kAsciiZeros) << (8 * (sizeof eight - digits));
  value = (value * (1 + (10 << 8))) >> 8 & 0x00FF00FF00FF00FF;
  value = (value * (1 + (100 << 16))) >> 16 & 0x0000FFFF0000FFFF;
  value = (value * (1 + (10000ULL << 32))) >> 32;
  return static_cast<std::uint32_t>(value);
}

#if defined(__SSE2__)
constexpr int kNumberFields = 6;
constexpr std::size_t kNumbersWindow = 32;
// The window, and a word's reach past its last byte.
constexpr std::size_t kNumbersBytesNeeded = kNumbersWindow + sizeof(std::uint64_t);

// Bit i set where byte i of the 32 at `at` is `c`.
std::uint32_t BytesEqual(__m128i low, __m128i high, char c) {
  const __m128i pattern = _mm_set1_epi8(c);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, pattern))) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, pattern))) << 16;
}

// Bit i set where byte i is a digit 0-9 (compared as signed bytes: 80h-FFh are below '0').
std::uint32_t DigitBytes(__m128i low, __m128i high) {
  const __m128i belowZero = _mm_set1_epi8('0' - 1), aboveNine = _mm_set1_epi8('9' + 1);
  auto digits = [&](__m128i v) {
    return _mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, belowZero), _mm_cmpgt_epi8(aboveNine, v)));
  };
  return static_cast<std::uint32_t>(digits(low)) | static_cast<std::uint32_t>(digits(high)) << 16;
}

// The six numbers of a record, when they are fields of one to eight plain digits, five commas
// and the CR in the 32 bytes at `at`: then `at` is moved past the CR.
bool ReadPlainNumbers(const std::uint8_t*& at, std::int16_t* const (&to)[kNumberFields]) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const std::uint32_t crs = BytesEqual(low, high, static_cast<char>(kCr));
  if (crs == 0) return false;
  const int cr = std::countr_zero(crs);
  const std::uint32_t beforeCr = (std::uint32_t{1} << cr) - 1;
  const std::uint32_t commas = BytesEqual(low, high, static_cast<char>(kComma)) & beforeCr;
  if (((commas | DigitBytes(low, high)) & beforeCr) != beforeCr) return false;
  std::uint32_t ends = commas | std::uint32_t{1} << cr;
  int start = 0;
  for (std::int16_t* number : to) {
    if (ends == 0) return false;  // fewer than five commas
    const int stop = std::countr_zero(ends);
    ends &= ends - 1;
    const int digits = stop - start;
    if (digits < 1 || digits > static_cast<int>(sizeof(std::uint64_t))) return false;
    // Colours, rows and columns have one or two digits: two bytes, no multiplying chain.
    const std::uint32_t value =
        digits <= 2 ? (digits == 2 ? (at[stop - 2] - '0') * 10u : 0u) + (at[stop - 1] - '0')
                    : DigitsValue(Word(at + start), static_cast<std::size_t>(digits));
    *number = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    start = stop + 1;
  }
  if (ends != 0) return false;  // commas before the CR belong to the last number
  at += cr + 1;
  return true;
}
#endif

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

void DataTableReader::ReadField(std::uint8_t terminator, FieldText& field) {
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
#if defined(__SSE2__)
  const std::uint8_t* at = buffer_.data() + at_;
  const std::uint8_t* const end = buffer_.data() + end_;
  auto text = [&](std::size_t skipped, FieldText& to) {
    if (static_cast<std::size_t>(end - at) <= skipped) return false;
    at += skipped;
    const std::uint8_t* close = nullptr;
    if (end - at >= 8) close = at + FirstByteEqual(Word(at), kQuote);
    if (close == nullptr || close == at + 8) {
      const auto left = std::min(static_cast<std::size_t>(end - at), kMaxFieldChars + 1);
      close = static_cast<const std::uint8_t*>(std::memchr(at, kQuote, left));
      if (close == nullptr) return false;
    }
    to.size = static_cast<std::size_t>(close - at);
    std::memcpy(to.chars.data(), at, to.size);
    at = close + 1;
    return true;
  };
  // The opening quote; the comma and the text's opening quote.
  if (!text(1, record.command) || !text(2, record.text)) return false;
  // The comma after the text, then room for the numbers' window whatever they hold (the LF
  // after the CR is inside it too).
  if (static_cast<std::size_t>(end - at) < 1 + kNumbersBytesNeeded) return false;
  ++at;
  if (!ReadPlainNumbers(at,
                        {&record.fg, &record.bg, &record.x1, &record.y1, &record.x2, &record.y2}))
    return false;
  at_ = static_cast<std::size_t>(at + 1 - buffer_.data());
  return true;
#else
  (void)record;
  return false;
#endif
}

void DataTableReader::ReadRecord(DataTableRecord& record) {
  if (ReadRecordInBuffer(record)) return;
  Skip(1);  // the command's opening quote
  ReadField(kQuote, record.command);
  Skip(2);  // the comma and the text's opening quote
  ReadField(kQuote, record.text);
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
