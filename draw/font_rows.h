// Scanlines across the whole font: a row inserted, deleted or duplicated in every glyph, both
// halves of a 512-glyph font included, and the baseline kept with the rows it belongs to.
#pragma once

#include "draw/glyph_font.h"

namespace kf {

enum class RowEdit { kInsertBlank, kDelete, kDuplicate };

// Applies `edit` at `row` (1 is the top; a blank row goes above it, a duplicate below it);
// false, the font unchanged, when the height would leave 1 to 16 rows.
bool EditFontRows(GlyphFont& font, RowEdit edit, int row);

// The row the glyphs stand on (1 is the top), for slanting: the font's own baseline, or three
// rows above the bottom for a font that gives none.
int BaselineRow(const GlyphFont& font);

}  // namespace kf
