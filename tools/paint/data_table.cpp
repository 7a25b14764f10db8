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

// The usual record is read without a branch per character: a text field's end is found 16
// bytes at a time, the numbers' ends in 32 bytes at once as masks of one bit a byte, and each
// number's digits are joined in one 64-bit word (first byte lowest).
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kAsciiZeros = '0' * kEachByte;

std::uint64_t Word(const std::uint8_t* at) {
  std::uint64_t eight;
  std::memcpy(&eight, at, sizeof eight);
  return eight;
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

__m128i DigitMask(__m128i v) {
  const __m128i belowZero = _mm_set1_epi8('0' - 1), aboveNine = _mm_set1_epi8('9' + 1);
  return _mm_and_si128(_mm_cmpgt_epi8(v, belowZero), _mm_cmpgt_epi8(aboveNine, v));
}

// Bit i set where byte i is a digit 0-9 (compared as signed bytes: 80h-FFh are below '0').
std::uint32_t DigitBytes(__m128i low, __m128i high) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(DigitMask(low))) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(DigitMask(high))) << 16;
}

// At each digit, its value together with that of the digit before it when there is one: at
// the last digit of a number of one or two digits, the number (elsewhere, nothing of use). The
// byte before byte 0 is not looked at.
void PairValues(__m128i low, __m128i high, const std::uint8_t* at,
                std::uint8_t (&pairs)[kNumbersWindow]) {
  const __m128i zeros = _mm_set1_epi8('0');
  auto pair = [&](__m128i v, __m128i before) {
    const __m128i units = _mm_sub_epi8(v, zeros);
    const __m128i tens = _mm_and_si128(_mm_sub_epi8(before, zeros), DigitMask(before));
    const __m128i twice = _mm_add_epi8(tens, tens);
    const __m128i eight = _mm_add_epi8(_mm_add_epi8(twice, twice), _mm_add_epi8(twice, twice));
    return _mm_add_epi8(units, _mm_add_epi8(eight, twice));
  };
  const __m128i beforeHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 15));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs), pair(low, _mm_slli_si128(low, 1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + 16), pair(high, beforeHigh));
}

// The lowest set bit of a word known to have one; no case for zero to pay for.
int LowestBit(std::uint32_t bits) { return std::countr_zero(std::uint64_t{bits} | 1ULL << 32); }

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
  const std::uint32_t digitBits = DigitBytes(low, high) & beforeCr;
  if ((commas | digitBits) != beforeCr) return false;
  std::uint32_t ends = commas | std::uint32_t{1} << cr;
  // No field empty: none ends where it starts.
  if ((ends & (ends << 1 | 1)) != 0) return false;
  // Each number is taken at the next end; with too few ends the last is taken past the
  // window (bit 32) and is not the CR, with too many some are left.
  int stop = 0;
  if ((digitBits & digitBits >> 1 & digitBits >> 2) == 0) {
    // The usual numbers, colours, rows and columns, of one or two digits: read all at once.
    std::uint8_t pairs[kNumbersWindow];
    PairValues(low, high, at, pairs);
    for (std::int16_t* number : to) {
      stop = LowestBit(ends);
      ends &= ends - 1;
      *number = pairs[stop - 1];
    }
  } else {
    int start = 0;
    for (std::int16_t* number : to) {
      stop = LowestBit(ends);
      ends &= ends - 1;
      const int count = stop - start;
      if (count < 1 || count > static_cast<int>(sizeof(std::uint64_t))) return false;
      const std::uint32_t value = DigitsValue(Word(at + start), static_cast<std::size_t>(count));
      *number = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
      start = stop + 1;
    }
  }
  if (ends != 0 || stop != cr) return false;
  at += cr + 1;
  return true;
}

// Copies the text field at `at` up to its closing quote into `to`, when the quote comes
// before `end` and within kMaxFieldChars; returns the quote's place, or nullptr. The first two
// chunks are looked at together, so the common field's length takes no branch; the chunks
// read may reach up to two chunks past `end`.
inline const std::uint8_t* CopyQuotedText(const std::uint8_t* at, const std::uint8_t* end,
                                          FieldText& to) {
  const __m128i quote = _mm_set1_epi8(static_cast<char>(kQuote));
  auto chunk = [&](std::size_t offset) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to.chars.data() + offset), bytes);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)));
  };
  auto found = [&](std::size_t length) -> const std::uint8_t* {
    if (length > kMaxFieldChars || at + length >= end) return nullptr;
    to.size = length;
    return at + length;
  };
  if (const std::uint32_t quotes = chunk(0) | chunk(kFieldChunk) << kFieldChunk; quotes != 0)
    return found(static_cast<std::size_t>(std::countr_zero(quotes)));
  for (std::size_t offset = 2 * kFieldChunk; offset <= kMaxFieldChars && at + offset < end;
       offset += kFieldChunk) {
    if (const std::uint32_t quotes = chunk(offset); quotes != 0)
      return found(offset + static_cast<std::size_t>(std::countr_zero(quotes)));
  }
  return nullptr;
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
  end_ = source_.Read(buffer_.data(), kBufferBytes);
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
// numbers of one to eight plain digits, is read where it lies. The record is not taken
// (`at_` stays) unless it was read to its end, so the general path can start it afresh.
[[gnu::always_inline]] inline bool DataTableReader::ReadRecordInBuffer(DataTableRecord& record) {
#if defined(__SSE2__)
  const std::uint8_t* at = buffer_.data() + at_;
  const std::uint8_t* const end = buffer_.data() + end_;
  auto text = [&](std::size_t skipped, FieldText& to) {
    if (static_cast<std::size_t>(end - at) <= skipped) return false;
    const std::uint8_t* const close = CopyQuotedText(at + skipped, end, to);
    if (close == nullptr) return false;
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
  if (!ReadRecordInBuffer(record)) ReadRecordByFields(record);
}

void DataTableReader::ReadRecordByFields(DataTableRecord& record) {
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
