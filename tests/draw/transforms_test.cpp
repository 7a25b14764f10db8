// The whole-glyph edits against small drawn glyphs: '#' a set pixel, '.' a clear one.
#include "draw/transforms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kf {
namespace {

Glyph Drawn(const std::vector<std::string>& rows) {
  Glyph glyph{};
  for (std::size_t row = 0; row < rows.size(); ++row)
    for (std::size_t col = 0; col < rows[row].size(); ++col)
      if (rows[row][col] == '#') glyph[row] |= PixelBit(static_cast<int>(col) + 1);
  return glyph;
}

using Transform = Glyph (*)(const Glyph&, GlyphShape);

struct Case {
  const char* what;
  Transform transform;
  GlyphShape shape;
  std::vector<std::string> before, after;
};

Glyph Clear(const Glyph&, GlyphShape) { return Cleared(); }
Glyph Fill(const Glyph&, GlyphShape shape) { return Filled(shape); }

TEST(Transforms, ChangeSmallGlyphsAsDrawn) {
  const GlyphShape small{4, 5};  // 5 wide, 4 high: the edges of a shape narrower than a byte
  const GlyphShape eight{8, 8};
  const std::vector<std::string> letter = {"##...", "#.#..", "#..#.", "####."};
  const std::vector<Case> cases = {
      {"up: the top row falls off, a blank one comes in",
       ShiftedUp,
       small,
       letter,
       {"#.#..", "#..#.", "####.", "....."}},
      {"down", ShiftedDown, small, letter, {".....", "##...", "#.#..", "#..#."}},
      {"left: the left column falls off",
       ShiftedLeft,
       small,
       letter,
       {"#....", ".#...", "..#..", "###.."}},
      {"right: nothing passes the fifth column",
       ShiftedRight,
       small,
       {"....#", "#...#", ".....", "#####"},
       {".....", ".#...", ".....", ".####"}},
      {"mirror left-right within the width",
       MirroredLeftRight,
       small,
       letter,
       {"...##", "..#.#", ".#..#", ".####"}},
      {"mirror top-bottom within the height",
       MirroredTopBottom,
       small,
       letter,
       {"####.", "#..#.", "#.#..", "##..."}},
      {"invert keeps outside the shape clear",
       Inverted,
       small,
       letter,
       {"..###", ".#.##", ".##.#", "....#"}},
      {"clear", Clear, small, letter, {".....", ".....", ".....", "....."}},
      {"fill", Fill, small, letter, {"#####", "#####", "#####", "#####"}},
      {"a full-width 8 x 8 mirror",
       MirroredLeftRight,
       eight,
       {"#.......", ".#......", "##......", "", "", "", "", "......##"},
       {".......#", "......#.", "......##", "", "", "", "", "##......"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.transform(Drawn(c.before), c.shape), Drawn(c.after)) << c.what;
  }
}

TEST(Transforms, RotateTurnsASquareGlyphClockwiseAndRefusesOthers) {
  const GlyphShape eight{8, 8};
  const Glyph arrow = Drawn({"#.......", "##......", "###.....", "", "", "", "", "########"});
  Glyph turned{};
  ASSERT_TRUE(RotatedClockwise(arrow, eight, turned));
  // The bottom row becomes the left column, the top-left corner goes to the top-right.
  EXPECT_EQ(turned, Drawn({"#....###", "#....##.", "#....#..", "#.......", "#.......", "#.......",
                           "#.......", "#......."}));
  Glyph again = turned;
  for (int quarter = 0; quarter < 3; ++quarter) ASSERT_TRUE(RotatedClockwise(again, eight, again));
  EXPECT_EQ(again, arrow) << "four quarter turns give the glyph back";

  Glyph untouched = arrow;
  EXPECT_FALSE(RotatedClockwise(arrow, GlyphShape{16, 8}, untouched));
  EXPECT_EQ(untouched, arrow);
}

}  // namespace
}  // namespace kf

namespace kf {
namespace {

TEST(Transforms, BoldGrowsTheInkRightAndThinTakesTheRightEndOfEachRunOfTwoOrMore) {
  const GlyphShape small{3, 6};
  struct RunCase {
    const char* what;
    Transform transform;
    std::vector<std::string> before, after;
  };
  const std::vector<RunCase> cases = {
      {"bold: one column more, kept inside the width",
       Bolded,
       {"#.#..#", ".##...", "......"},
       {"####.#", ".###..", "......"}},
      {"thin: runs of two or more lose their right end; a lone pixel stays",
       Thinned,
       {"##.#.#", "####..", "#....."},
       {"#..#.#", "###...", "#....."}},
      {"thin undoes bold on strokes apart",
       Thinned,
       {"##..##", "......", "......"},
       {"#...#.", "......", "......"}},
  };
  for (const RunCase& c : cases)
    EXPECT_EQ(c.transform(Drawn(c.before), small), Drawn(c.after)) << c.what;
}

TEST(Transforms, SlantLeansOneColumnPerNRowsUpFromTheBaselineAndDropsWhatLeavesTheWidth) {
  const GlyphShape shape{6, 5};
  const std::vector<std::string> bar = {"#....", "#....", "#....", "#....", "#...#", "#...."};
  // Baseline row 5, two rows a column: rows 4-5 stay, 2-3 move one, row 1 two; row 6, under the
  // baseline, leans left and falls off; the pixel at the right edge of row 5 stays.
  EXPECT_EQ(Slanted(Drawn(bar), shape, 2, 5),
            Drawn({"..#..", ".#...", ".#...", "#....", "#...#", "....."}));
  EXPECT_EQ(Slanted(Drawn({"....#"}), shape, 1, 6), Glyph{}) << "off the right edge";
  EXPECT_EQ(Slanted(Drawn(bar), shape, 16, 5),
            Drawn({"#....", "#....", "#....", "#....", "#...#", "....."}))
      << "16 rows a column: only the row under the baseline moves";
}

}  // namespace
}  // namespace kf
