// The card's ROM fonts, extracted at build time from Debian's vgabios image.
#pragma once

#include <cstdint>

namespace kf {

extern const std::uint8_t kRomGlyphs8x8[256 * 8];
extern const std::uint8_t kRomGlyphs8x14[256 * 14];
extern const std::uint8_t kRomGlyphs8x16[256 * 16];

// The ROM font with that character height (8, 14 or 16); 8x16 for any other.
const std::uint8_t* RomFontFor(int height);

}  // namespace kf
