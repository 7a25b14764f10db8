// TEMPORARY ADAPTER, to go once the font library's own code pages (LoadCodePage, and
// DecodeFont reading with a code page) are on main: kfdraw's --codepage is parsed and carried
// through against these two functions, whose bodies then become calls of the library's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "fonts/font_formats.h"

namespace kf {

// The 256 characters of a code page, as glibc's iconv maps it; the control codes take code
// page 437's pictures, as a console font draws them.
struct DrawCodePage {
  std::string name;
  std::array<char32_t, kGlyphCount> points{};
  std::array<bool, kGlyphCount> defined{};  // false where the code page has no character
};

// Fails for a name iconv does not know, before any font is read.
fonts::FontError LoadDrawCodePage(const std::string& name, DrawCodePage& page);

// Decodes a file's bytes; with a code page, codes 0-255 take its characters from a font that
// says what its glyphs are (the rest stay blank, listed in blankCodes), and a font that says
// nothing is taken to be in it.
fonts::FontError DecodeDrawFont(std::span<const std::uint8_t> bytes, fonts::FontFormat format,
                                const DrawCodePage* page, fonts::Font& font);

}  // namespace kf
