// sfnt fonts for desktops and terminals: bitmap-only OpenType (OTB, one EBDT/EBLC strike at the
// font's own height) and TrueType whose glyf outlines follow the pixel boundaries, with the
// same strike embedded, so bitmap and outline renderers draw the same pixels at that size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fonts/font_formats.h"
#include "fonts/outline_trace.h"

namespace kf::fonts {

enum class SfntKind { kBitmapOnly, kOutlines };

struct SfntOptions {
  SfntKind kind = SfntKind::kOutlines;
  bool nineDots = false;  // 9-pixel cells as the VGA draws them
  bool aspect43 = false;  // outline pixels as tall as 720x400 showed on a 4:3 screen; no strike
  std::string family;     // printable ASCII, not empty
  std::string version;    // the name table's version, "1.2.3"
  std::int64_t createdUnix = 0;  // head's dates, seconds since 1970
};

// What is wrong with `family` as a font family name, or an empty text when nothing is.
std::string FamilyNameProblem(const std::string& family);

// Font units per pixel across and down, and per em (the cell's height).
struct SfntGrid {
  int unitsPerPixelX = 0;
  int unitsPerPixelY = 0;
  int unitsPerEm = 0;
};
SfntGrid GridFor(int height, bool aspect43);

// Glyph `glyph` of `font` as the cell the sfnt draws: the font's width, or 9 columns.
PixelGrid SfntCell(const Font& font, int glyph, bool nineDots);

// The characters each sfnt glyph stands for. sfnt glyph 0 is .notdef and glyph g of the font
// is sfnt glyph g + 1. Where the font says nothing of any glyph, code page 437's labels are
// used (glyphs 256-511 at U+F100 onwards, Linux's direct-to-font range) and `*cp437` is set.
struct CharMapping {
  char32_t point = 0;
  std::uint16_t glyph = 0;
};
std::vector<CharMapping> CharacterMap(const Font& font, bool* cp437 = nullptr);

// The whole file. `*cp437` tells whether the code page 437 labels were used.
FontError EncodeSfnt(const Font& font, const SfntOptions& options, std::vector<std::uint8_t>& out,
                     bool* cp437 = nullptr);

}  // namespace kf::fonts
