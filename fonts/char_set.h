// The suite's own font: 256 glyphs of 16 rows, 8 pixels wide, each row one byte with bit 7
// the leftmost pixel. Header only, so the editors that keep a font in memory need none of the
// format library.
#pragma once

#include <array>
#include <cstdint>

#include "platform/common/text_screen.h"

namespace kf {

inline constexpr int kGlyphWidth = 8;  // pixels in a row byte

// The 4096-byte font file: 256 glyphs of 16 rows in code order.
using CharSet = std::array<std::uint8_t, kFontFileBytes>;

// The bit of pixel column `col` of a row byte (1-based, 1 the leftmost).
constexpr std::uint8_t PixelBit(int col) { return static_cast<std::uint8_t>(0x80u >> (col - 1)); }

}  // namespace kf
