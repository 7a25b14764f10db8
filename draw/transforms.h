// The whole-glyph edits: shifting by one pixel (the edge row or column falls off, a blank one
// comes in), mirroring, inverting, clearing, filling and the quarter turn of a square glyph.
#pragma once

#include "draw/glyph_font.h"

namespace kf {

Glyph ShiftedUp(const Glyph& glyph, GlyphShape shape);
Glyph ShiftedDown(const Glyph& glyph, GlyphShape shape);
Glyph ShiftedLeft(const Glyph& glyph, GlyphShape shape);
Glyph ShiftedRight(const Glyph& glyph, GlyphShape shape);
Glyph MirroredLeftRight(const Glyph& glyph, GlyphShape shape);
Glyph MirroredTopBottom(const Glyph& glyph, GlyphShape shape);
Glyph Inverted(const Glyph& glyph, GlyphShape shape);
Glyph Filled(GlyphShape shape);
Glyph Cleared();
// Only a glyph as wide as it is high turns; false leaves `turned` alone.
bool RotatedClockwise(const Glyph& glyph, GlyphShape shape, Glyph& turned);

}  // namespace kf

namespace kf {

// Bold: a pixel is set where it or its left neighbour was (the ink grows a column to the right,
// within the width). Thin: the rightmost pixel of every run of two or more is cleared.
Glyph Bolded(const Glyph& glyph, GlyphShape shape);
Glyph Thinned(const Glyph& glyph, GlyphShape shape);

inline constexpr int kSlantMinRows = 1, kSlantMaxRows = 16, kSlantDefaultRows = 4;
// Slanted to the right by one column for every `rowsPerColumn` rows counted up from the
// `baseline` row (1 is the top row); the rows below it lean left. What leaves the width falls
// off.
Glyph Slanted(const Glyph& glyph, GlyphShape shape, int rowsPerColumn, int baseline);

}  // namespace kf
