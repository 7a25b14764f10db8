// Scanlines across the whole font, and their undo as one step.
#include "draw/font_rows.h"

#include <gtest/gtest.h>

#include "draw/edit_history.h"

namespace kf {
namespace {

// Glyph g's row r holds g + 16 r (so every row of every glyph tells where it came from).
GlyphFont Numbered(int height, bool dual) {
  GlyphFont font;
  font.shape = {height, kGlyphWidth};
  for (int code = 0; code < kGlyphCount; ++code)
    for (int row = 0; row < height; ++row)
      font.glyphs[code][row] = static_cast<std::uint8_t>(code + 16 * row);
  if (dual) font.otherHalf.assign(kGlyphCount, Glyph{});
  for (Glyph& glyph : font.otherHalf)
    for (int row = 0; row < height; ++row) glyph[row] = static_cast<std::uint8_t>(0xA0 + row);
  return font;
}

TEST(FontRows, InsertDeleteAndDuplicateARowInEveryGlyphOfBothHalves) {
  struct Case {
    const char* what;
    RowEdit edit;
    int row;
    std::vector<int> rowsFrom;  // -1: blank
  };
  const Case cases[] = {
      {"insert above row 2", RowEdit::kInsertBlank, 2, {0, -1, 1, 2, 3}},
      {"insert above the top", RowEdit::kInsertBlank, 1, {-1, 0, 1, 2, 3}},
      {"delete row 4, the last", RowEdit::kDelete, 4, {0, 1, 2}},
      {"duplicate row 3", RowEdit::kDuplicate, 3, {0, 1, 2, 2, 3}},
  };
  for (const Case& c : cases) {
    GlyphFont font = Numbered(4, true);
    const GlyphFont before = font;
    ASSERT_TRUE(EditFontRows(font, c.edit, c.row)) << c.what;
    EXPECT_EQ(font.shape.height, static_cast<int>(c.rowsFrom.size())) << c.what;
    for (int code : {0, 65, 255}) {
      for (std::size_t row = 0; row < c.rowsFrom.size(); ++row) {
        const int from = c.rowsFrom[row];
        EXPECT_EQ(font.glyphs[code][row], from < 0 ? 0 : before.glyphs[code][from])
            << c.what << ", glyph " << code << " row " << row;
        EXPECT_EQ(font.otherHalf[code][row], from < 0 ? 0 : before.otherHalf[code][from])
            << c.what << ", the other half";
      }
      EXPECT_EQ(font.glyphs[code][c.rowsFrom.size()], 0) << "clear below the height";
    }
  }
}

TEST(FontRows, RefuseToLeaveOneToSixteenRowsAndMoveTheBaselineWithItsRows) {
  GlyphFont one = Numbered(1, false);
  EXPECT_FALSE(EditFontRows(one, RowEdit::kDelete, 1));
  GlyphFont full = Numbered(16, false);
  EXPECT_FALSE(EditFontRows(full, RowEdit::kInsertBlank, 1));
  EXPECT_FALSE(EditFontRows(full, RowEdit::kDuplicate, 16));
  EXPECT_EQ(full, Numbered(16, false)) << "unchanged when refused";

  GlyphFont font = Numbered(10, false);
  EXPECT_EQ(BaselineRow(font), 7) << "no baseline of its own: three rows above the bottom";
  font.ascent = 8;
  ASSERT_TRUE(EditFontRows(font, RowEdit::kInsertBlank, 3));
  EXPECT_EQ(font.ascent, 9) << "a row above the baseline";
  ASSERT_TRUE(EditFontRows(font, RowEdit::kDelete, 11));
  EXPECT_EQ(font.ascent, 9) << "a row under it";
  EXPECT_EQ(BaselineRow(font), 9);
}

TEST(FontRows, OneUndoStepGivesTheWholeFontBackAndRedoTakesItAgain) {
  GlyphFont font = Numbered(8, true);
  const GlyphFont before = font;
  GlyphFont after = font;
  ASSERT_TRUE(EditFontRows(after, RowEdit::kDuplicate, 5));
  EditHistory history;
  EditStep step;
  step.reshape = EditStep::Reshape{font, after};
  font = after;
  history.Record(std::move(step));
  std::vector<std::uint8_t> changed;
  ASSERT_TRUE(history.Undo(font, changed));
  EXPECT_EQ(font, before);
  EXPECT_EQ(changed.size(), 256u);
  ASSERT_TRUE(history.Redo(font, changed));
  EXPECT_EQ(font, after);
  EXPECT_TRUE(history.Modified());
}

}  // namespace
}  // namespace kf
