// The card's ROM fonts, extracted at build time from Debian's vgabios image.
#pragma once

#include <cstdint>

namespace kf {

// Where the fonts start in the image (segment C000h): 8x8, then 8x14, then 8x16, back to back.
extern const std::uint16_t kRomFontsOffset;
extern const std::uint8_t kRomGlyphs8x8[256 * 8];
extern const std::uint8_t kRomGlyphs8x14[256 * 14];
extern const std::uint8_t kRomGlyphs8x16[256 * 16];

// The ROM font with that character height (8, 14 or 16); 8x16 for any other.
const std::uint8_t* RomFontFor(int height);

}  // namespace kf
