// Code page 437 as the console fonts label it: the card's table, but with 00h as U+0000, since
// a font's table names what a glyph is, and the card only draws code 0 as a blank.
#include "platform/common/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "tools/convert/font_formats.h"

namespace kf::fonts {
namespace {

using PointAndCode = std::pair<char32_t, int>;

// (point, code) sorted by point, for the reverse look-up.
const std::array<PointAndCode, kGlyphCount>& ByPoint() {
  static const std::array<PointAndCode, kGlyphCount> pairs = [] {
    std::array<PointAndCode, kGlyphCount> sorted{};
    for (int c = 0; c < kGlyphCount; ++c) sorted[c] = {Cp437ToUnicode(c), c};
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }();
  return pairs;
}

}  // namespace

char32_t Cp437ToUnicode(int code) {
  const auto byte = static_cast<std::uint8_t>(code);
  return byte == 0 ? U'\0' : kf::Cp437ToUnicode(byte);
}

int UnicodeToCp437(char32_t point) {
  const auto& pairs = ByPoint();
  const auto it = std::lower_bound(pairs.begin(), pairs.end(), PointAndCode{point, 0});
  return it != pairs.end() && it->first == point ? it->second : -1;
}

}  // namespace kf::fonts
