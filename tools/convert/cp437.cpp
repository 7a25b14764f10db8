// Code page 437 as the console fonts label it: the card's table, but with 00h as U+0000, since
// a font's table names what a glyph is, and the card only draws code 0 as a blank.
#include "platform/common/cp437.h"

#include <cstdint>
#include <optional>

#include "tools/convert/font_formats.h"

namespace kf::fonts {

char32_t Cp437ToUnicode(int code) {
  const auto byte = static_cast<std::uint8_t>(code);
  return byte == 0 ? U'\0' : kf::Cp437ToUnicode(byte);
}

int UnicodeToCp437(char32_t point) {
  if (point == U'\0') return 0;
  const std::optional<std::uint8_t> code = kf::UnicodeToCp437(point);
  return code ? *code : -1;
}

}  // namespace kf::fonts
