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
