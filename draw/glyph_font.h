// The font kfdraw edits: 256 glyphs of 1 to 16 rows and 1 to 8 columns, each row one byte
// with bit 7 the leftmost pixel; the rows below the height and the bits right of the width
// are always clear. Each glyph also carries the Unicode characters it stands for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fonts/char_set.h"
#include "fonts/font_formats.h"
#include "platform/common/text_screen.h"

namespace kf {

inline constexpr int kDrawMaxHeight = 16;

using Glyph = std::array<std::uint8_t, kDrawMaxHeight>;
using GlyphLabels = std::array<fonts::GlyphUnicode, kGlyphCount>;

struct GlyphShape {
  int height = kDrawMaxHeight;
  int width = kGlyphWidth;
  bool operator==(const GlyphShape&) const = default;
};

inline constexpr int kNoAscent = -1;

struct GlyphFont {
  GlyphShape shape;
  std::array<Glyph, kGlyphCount> glyphs{};
  // The other 256 glyphs of a 512-glyph font, not edited but changed with the font's height.
  std::vector<Glyph> otherHalf;
  // Rows above the baseline where the file gives them (BDF, PCF), else kNoAscent.
  int ascent = kNoAscent;
  GlyphLabels labels{};
  bool operator==(const GlyphFont&) const = default;
};

// The bits of a row byte that hold pixels at `width`.
inline std::uint8_t RowMask(int width) { return static_cast<std::uint8_t>(0xFF00u >> width); }

// Clears what lies outside the shape.
Glyph Trimmed(const Glyph& glyph, GlyphShape shape);

}  // namespace kf
