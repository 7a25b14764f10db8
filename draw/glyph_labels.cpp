#include "draw/glyph_labels.h"

#include <charconv>
#include <cstdio>

#include "platform/common/cp437.h"

namespace kf {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800, kLastSurrogate = 0xDFFF;
// PSF tables use these two as markers, so no glyph may stand for them.
constexpr char32_t kPsfSequenceMark = 0xFFFE, kPsfEntryEnd = 0xFFFF;
constexpr std::size_t kMinHexDigits = 4, kMaxHexDigits = 6;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string PointText(char32_t point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(point));
  return text;
}

fonts::GlyphUnicode Cp437Label(int code) { return {{Cp437FontLabel(code)}, {}}; }

}  // namespace

GlyphLabels LabelsOf(const fonts::Font& source, int half) {
  GlyphLabels labels{};
  const std::size_t first = static_cast<std::size_t>(half) * kGlyphCount;
  const bool hasTable = source.unicode.size() >= first + kGlyphCount;
  for (int code = 0; code < kGlyphCount; ++code) {
    if (hasTable)
      labels[code] = source.unicode[first + code];
    else if (half == 0)
      labels[code] = Cp437Label(code);
  }
  return labels;
}

void CarryLabels(const GlyphLabels& labels, int half, fonts::Font& font) {
  if (LabelsOf(font, half) == labels) return;
  const std::size_t count = static_cast<std::size_t>(font.glyphCount);
  if (font.unicode.size() != count) {
    // The font had no table: the rest keeps what the writers would have given it.
    font.unicode.assign(count, {});
    for (int code = 0; code < kGlyphCount && half != 0; ++code)
      font.unicode[code] = Cp437Label(code);
  }
  const std::size_t first = static_cast<std::size_t>(half) * kGlyphCount;
  for (std::size_t code = 0; code < kGlyphCount && first + code < count; ++code)
    font.unicode[first + code] = labels[code];
}

std::string LabelText(const fonts::GlyphUnicode& label) {
  std::string text;
  auto separate = [&text] {
    if (!text.empty()) text += ' ';
  };
  for (const char32_t point : label.points) {
    separate();
    text += PointText(point);
  }
  for (const std::u32string& sequence : label.sequences) {
    separate();
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      if (i > 0) text += ',';
      text += PointText(sequence[i]);
    }
  }
  return text;
}

std::optional<char32_t> ParseCodePoint(const std::string& text) {
  if (text.size() < 2 + kMinHexDigits || text.size() > 2 + kMaxHexDigits) return std::nullopt;
  if ((text[0] != 'U' && text[0] != 'u') || text[1] != '+') return std::nullopt;
  unsigned value = 0;
  const char* first = text.data() + 2;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value, 16);
  if (error != std::errc() || end != last) return std::nullopt;
  const auto point = static_cast<char32_t>(value);
  if (point > kLastCodePoint || (point >= kFirstSurrogate && point <= kLastSurrogate) ||
      point == kPsfSequenceMark || point == kPsfEntryEnd)
    return std::nullopt;
  return point;
}

bool ParseLabelText(const std::string& text, fonts::GlyphUnicode& label) {
  fonts::GlyphUnicode parsed;
  std::size_t at = 0;
  while (at < text.size()) {
    if (IsBlank(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string entry = text.substr(at, end - at);
    at = end;
    std::u32string points;
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = entry.find(',', from);
      const auto point = ParseCodePoint(entry.substr(from, comma - from));
      if (!point) return false;
      points += *point;
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    if (points.size() == 1)
      parsed.points.push_back(points[0]);
    else
      parsed.sequences.push_back(points);
  }
  label = std::move(parsed);
  return true;
}

std::optional<std::uint8_t> GlyphForPoint(const GlyphLabels& labels, char32_t point) {
  for (int code = 0; code < kGlyphCount; ++code)
    for (const char32_t own : labels[code].points)
      if (own == point) return static_cast<std::uint8_t>(code);
  return std::nullopt;
}

}  // namespace kf
