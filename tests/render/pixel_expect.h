// Expected pixels of a text cell, worked out from its glyph bytes and two colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontend/render/render.h"

namespace kf {

inline constexpr Rgb kBlack{0x00, 0x00, 0x00};
inline constexpr Rgb kBlue{0x00, 0x00, 0xAA};
inline constexpr Rgb kRed{0xAA, 0x00, 0x00};
inline constexpr Rgb kBrown{0xAA, 0x55, 0x00};
inline constexpr Rgb kGrey{0xAA, 0xAA, 0xAA};
inline constexpr Rgb kLightBlue{0x55, 0x55, 0xFF};
inline constexpr Rgb kYellow{0xFF, 0xFF, 0x55};
inline constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

inline std::string Describe(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour.r, colour.g, colour.b);
  return text;
}

inline std::uint8_t GlyphRow(const Adapter& adapter, int block, std::uint8_t code, int line) {
  return adapter.Plane2(adapter.FontBlockBase(block) + code * kGlyphSlotBytes +
                        static_cast<std::size_t>(line));
}

// Every pixel of cell (row, col), 80-column layout: glyph rows of `code` in `block` in `fg` on
// `bg`; the 9th dot, where the card has one, lit where `ninthRepeats` and the 8th dot is lit.
inline ::testing::AssertionResult CellShows(const Frame& frame, const Adapter& adapter, int row,
                                            int col, int block, std::uint8_t code, Rgb fg, Rgb bg,
                                            bool ninthRepeats = false) {
  const int dots = adapter.Traits().cellWidth, height = adapter.CharHeight();
  for (int line = 0; line < height; ++line) {
    const std::uint8_t bits = GlyphRow(adapter, block, code, line);
    for (int dot = 0; dot < dots; ++dot) {
      const bool lit = dot < 8 ? (bits >> (7 - dot) & 1) != 0 : ninthRepeats && (bits & 1) != 0;
      const Rgb want = lit ? fg : bg;
      const Rgb got = frame.At(col * dots + dot, row * height + line);
      if (got != want)
        return ::testing::AssertionFailure()
               << "cell " << row << "," << col << " line " << line << " dot " << dot << ": "
               << Describe(got) << ", expected " << Describe(want);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kf
