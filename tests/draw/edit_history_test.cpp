// Undo and redo over many random edits, the limit of kept steps, and the unsaved mark.
#include "draw/edit_history.h"

#include <gtest/gtest.h>

#include <random>

namespace kf {
namespace {

GlyphFont SomeFont(std::mt19937& random) {
  GlyphFont font;
  for (Glyph& glyph : font.glyphs)
    for (auto& row : glyph) row = static_cast<std::uint8_t>(random());
  return font;
}

// A step of one to three glyph changes, applied to `font` as the editor applies them.
EditStep RandomStep(GlyphFont& font, std::mt19937& random) {
  EditStep step;
  const int glyphs = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < glyphs; ++i) {
    const auto code = static_cast<std::uint8_t>(random());
    Glyph after = font.glyphs[code];
    after[random() % kDrawMaxHeight] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    step.Add(code, font.glyphs[code], after);
    font.glyphs[code] = after;
  }
  return step;
}

TEST(EditHistory, UndoOfHundredsOfRandomEditsGivesTheOriginalAndRedoTheEdited) {
  std::mt19937 random(1234);
  const GlyphFont original = SomeFont(random);
  GlyphFont font = original;
  EditHistory history;
  constexpr int kEdits = 600;
  for (int i = 0; i < kEdits; ++i) history.Record(RandomStep(font, random));
  const GlyphFont edited = font;
  ASSERT_NE(edited, original);
  EXPECT_TRUE(history.Modified());

  std::vector<std::uint8_t> changed;
  int undone = 0;
  while (history.Undo(font, changed)) ++undone;
  EXPECT_EQ(undone, kEdits);
  EXPECT_EQ(font, original);
  EXPECT_FALSE(history.Modified()) << "back where the font was read";

  int redone = 0;
  while (history.Redo(font, changed)) ++redone;
  EXPECT_EQ(redone, kEdits);
  EXPECT_EQ(font, edited);
}

TEST(EditHistory, KeepsItsLimitOfStepsAndDropsRedoOnANewEdit) {
  std::mt19937 random(99);
  GlyphFont font;
  EditHistory history(kHistorySteps);
  for (std::size_t i = 0; i < kHistorySteps + 10; ++i) history.Record(RandomStep(font, random));
  std::vector<std::uint8_t> changed;
  std::size_t undone = 0;
  while (history.Undo(font, changed)) ++undone;
  EXPECT_EQ(undone, kHistorySteps);
  EXPECT_GE(kHistorySteps, 1000u);
  EXPECT_TRUE(history.Modified()) << "the oldest steps are gone, so the font is not as read";

  ASSERT_TRUE(history.Redo(font, changed));
  history.Record(RandomStep(font, random));
  EXPECT_FALSE(history.Redo(font, changed)) << "a new edit ends what could be redone";
}

TEST(EditHistory, TheUnsavedMarkFollowsSavesUndoAndRedo) {
  std::mt19937 random(7);
  GlyphFont font;
  EditHistory history;
  std::vector<std::uint8_t> changed;
  history.Record(RandomStep(font, random));
  history.MarkSaved();
  EXPECT_FALSE(history.Modified());
  history.Record(RandomStep(font, random));
  EXPECT_TRUE(history.Modified());
  history.Undo(font, changed);
  EXPECT_FALSE(history.Modified()) << "undone back to the saved font";
  history.Undo(font, changed);
  EXPECT_TRUE(history.Modified()) << "steps from before the save can still be undone";
  history.Redo(font, changed);
  EXPECT_FALSE(history.Modified());

  EditStep nothing;
  nothing.Add(5, font.glyphs[5], font.glyphs[5]);
  history.Record(nothing);
  EXPECT_FALSE(history.Modified()) << "a step that changes nothing is no step";
}

}  // namespace
}  // namespace kf
