#include "draw/font_rows.h"

#include <algorithm>

namespace kf {
namespace {

constexpr int kDescentRowsWithoutBaseline = 3;

Glyph EditedRows(const Glyph& glyph, int height, RowEdit edit, int row) {
  std::vector<std::uint8_t> rows(glyph.begin(), glyph.begin() + height);
  const auto at = rows.begin() + (row - 1);
  switch (edit) {
    case RowEdit::kInsertBlank:
      rows.insert(at, 0);
      break;
    case RowEdit::kDelete:
      rows.erase(at);
      break;
    case RowEdit::kDuplicate:
      rows.insert(at, *at);
      break;
  }
  Glyph out{};
  std::copy(rows.begin(), rows.end(), out.begin());
  return out;
}

}  // namespace

bool EditFontRows(GlyphFont& font, RowEdit edit, int row) {
  const int height = font.shape.height;
  const int newHeight = edit == RowEdit::kDelete ? height - 1 : height + 1;
  if (newHeight < 1 || newHeight > kDrawMaxHeight || row < 1 || row > height) return false;
  for (Glyph& glyph : font.glyphs) glyph = EditedRows(glyph, height, edit, row);
  for (Glyph& glyph : font.otherHalf) glyph = EditedRows(glyph, height, edit, row);
  // A row above the baseline (or the baseline's own) moves it with the rows.
  if (font.ascent != kNoAscent && row <= font.ascent)
    font.ascent += edit == RowEdit::kDelete ? -1 : 1;
  font.shape.height = newHeight;
  return true;
}

int BaselineRow(const GlyphFont& font) {
  if (font.ascent != kNoAscent && font.ascent >= 1 && font.ascent <= font.shape.height)
    return font.ascent;
  return std::max(1, font.shape.height - kDescentRowsWithoutBaseline);
}

}  // namespace kf
