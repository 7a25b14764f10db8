// kfdraw on a scripted PC: the screen, the keys, the mouse, saving, quitting, and the card
// given back as it was found.
#include "draw/kfdraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/common/text_screen.h"
#include "tests/draw/draw_test_support.h"
#include "tests/support/temp_dir.h"
#include "video/video_services.h"

namespace kf {
namespace {

using test::DrawRun;
using test::PixelCell;

std::string RawFont(int height, int seed = 0) {
  std::string bytes(static_cast<std::size_t>(256 * height), '\0');
  for (std::size_t at = 0; at < bytes.size(); ++at)
    bytes[at] = static_cast<char>((at * 37 + seed) >> 2);
  return bytes;
}

std::uint8_t BlockOneRow(const Adapter& adapter, int code, int row) {
  return adapter.Plane2(adapter.FontBlockBase(1) + static_cast<std::size_t>(code) * 32 + row);
}

TEST(Kfdraw, ShowsTheGridTheSetAndTheSampleInTheFontItselfWithTextInTheStandardFont) {
  test::TempDir dir;
  const std::string path = dir.Write("f.fnt", RawFont(8));
  DrawRun run;
  run.Run("<PgDn>", {path});
  ASSERT_TRUE(run.RanOut());
  // A long name shows its end.
  EXPECT_TRUE(run.Row(1).starts_with(" kfdraw  Glyph  33 0x21 U+0021   8x8   Pixel 1,1    "))
      << run.Row(1);
  EXPECT_TRUE(run.Row(1).ends_with("/f.fnt")) << run.Row(1);
  EXPECT_EQ(run.Row(2), "    1 2 3 4 5 6 7 8");
  EXPECT_TRUE(run.Row(3).starts_with("   ┌────────────────┐ ")) << run.Row(3);
  EXPECT_TRUE(run.Row(12).starts_with("   └────────────────┘ ")) << "8 rows high";
  // Glyph 33's first row, as two cells a pixel.
  const std::uint8_t first = static_cast<std::uint8_t>(RawFont(8)[33 * 8]);
  std::string row1 = " 1 │";
  for (int col = 1; col <= 8; ++col) row1 += (first & PixelBit(col)) ? "██" : "· ";
  EXPECT_TRUE(run.Row(4).starts_with(row1 + "│")) << run.Row(4);

  const Adapter shown = run.Shown();
  EXPECT_EQ(shown.State().charMapSelect, kBlockSpecifierDual) << "dual character-set mode on";
  for (int code : {0, 33, 65, 255})
    for (int row = 0; row < 8; ++row)
      EXPECT_EQ(BlockOneRow(shown, code, row),
                static_cast<std::uint8_t>(RawFont(8)[code * 8 + row]));
  EXPECT_EQ(BlockOneRow(shown, 65, 8), 0) << "rows below the height are blank";

  // The table: code k at row 4 + k / 16, column 45 + 2 (k % 16), from font block 1.
  EXPECT_EQ(run.CharAt(4 + 65 / 16, 45 + 2 * (65 % 16)), 65);
  EXPECT_EQ(run.AttrAt(4 + 65 / 16, 45 + 2), kDrawGlyph);
  EXPECT_EQ(run.AttrAt(4 + 2, 45 + 2), kDrawGlyphMark) << "glyph 33 is the current one";
  EXPECT_EQ(run.AttrAt(kDrawSampleRow, kDrawSampleCol), kDrawGlyph);
  // Everything that is not a glyph of the font being edited keeps the standard font.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const std::uint8_t attr = run.AttrAt(row, col);
      if (attr & kAttrIntensityBit) {
        const bool inTable = row >= 4 && row < 20 && col >= 45 && col < 77 && (col - 45) % 2 == 0;
        const bool inSample = row == kDrawSampleRow && col >= kDrawSampleCol;
        EXPECT_TRUE(inTable || inSample) << "row " << row << " column " << col;
      }
    }
  EXPECT_EQ(shown.CursorRow() + 1, PixelScreenRow(1));
  EXPECT_EQ(shown.CursorCol() + 1, PixelScreenCol(1));
  EXPECT_TRUE(run.Row(23).starts_with("F1 keys Space dot")) << "the help line";
  EXPECT_TRUE(run.Row(25).starts_with("s save w save as o open")) << "the command row";
}

struct KeyCase {
  const char* what;
  const char* keys;
  int row, col;
  int code;
};

TEST(Kfdraw, MovesTheCursorAndPagesAsKfeditDoesRoundTheEdges) {
  const KeyCase cases[] = {
      {"up from the top row goes to the bottom one", "<Up>", 16, 1, 32},
      {"left from the first column goes to the last", "<Left>", 1, 8, 32},
      {"down and right", "<Down> <Down> <Right>", 3, 2, 32},
      {"down from the bottom row of 16", "<Up> <Down>", 1, 1, 32},
      {"paging keeps the cursor's place", "<Right> <PgDn> <PgDn> <PgUp>", 1, 2, 33},
      {"PgUp from 0 goes to 255", "g 0 <Enter> <PgUp>", 1, 1, 255},
      {"g takes hex", "g 0x41 <Enter>", 1, 1, 65},
      {"g takes a character", "g 'z <Enter>", 1, 1, 'z'},
      {"a bad number goes nowhere", "g 256 <Enter>", 1, 1, 32},
      {"Escape gives up", "g 65 <Esc>", 1, 1, 32},
  };
  for (const KeyCase& c : cases) {
    DrawRun run;
    run.Run(c.keys);
    ASSERT_TRUE(run.RanOut()) << c.what;
    EXPECT_EQ(drawState.cursorRow, c.row) << c.what;
    EXPECT_EQ(drawState.cursorCol, c.col) << c.what;
    EXPECT_EQ(drawState.currentChar, c.code) << c.what;
  }
  DrawRun bad;
  bad.Run("g 256 <Enter>");
  EXPECT_EQ(bad.Beeps(), 1);
  EXPECT_EQ(bad.Row(25).substr(0, 26), "Not a glyph number: 256 (0");
}

TEST(Kfdraw, EditsTheGlyphByKeysAndUndoesAndRedoesEachStep) {
  struct Case {
    const char* what;
    const char* keys;
    Glyph expected;
    int beeps;
  };
  Glyph corner{};
  corner[0] = 0x80;
  Glyph shiftedDownRight{};
  shiftedDownRight[1] = 0x40;
  Glyph filled{};
  for (auto& row : filled) row = 0xFF;
  Glyph invertedCorner = filled;
  invertedCorner[0] = 0x7F;
  Glyph mirrored{};
  mirrored[15] = 0x01;
  const Case cases[] = {
      {"Space toggles the pixel", "<Space>", corner, 0},
      {"twice gives it back", "<Space> <Space>", Glyph{}, 0},
      {"Shift+arrows shift", "<Space> <Shift-Down> <Shift-Right>", shiftedDownRight, 0},
      {"shifting off the edge loses the pixel", "<Space> <Shift-Up>", Glyph{}, 0},
      {"m and M mirror", "<Space> m M", mirrored, 0},
      {"i inverts", "<Space> i", invertedCorner, 0},
      {"f fills, x clears", "f", filled, 0},
      {"x clears", "f x", Glyph{}, 0},
      {"r beeps on a glyph that is not square", "<Space> r", corner, 1},
      {"u undoes a step", "<Space> i u", corner, 0},
      {"u undoes every step, then beeps", "<Space> i u u u", Glyph{}, 1},
      {"Ctrl-R redoes", "<Space> i u u <Ctrl-R>", corner, 0},
      {"Ctrl-R with nothing to redo beeps", "<Space> <Ctrl-R>", corner, 1},
      {"c copies, v pastes over another glyph", "<Space> c <PgDn> v", corner, 0},
      {"v with nothing copied beeps", "v", Glyph{}, 1},
  };
  for (const Case& c : cases) {
    DrawRun run;
    run.Run(c.keys);
    ASSERT_TRUE(run.RanOut()) << c.what;
    EXPECT_EQ(drawState.font.glyphs[drawState.currentChar], c.expected) << c.what;
    EXPECT_EQ(run.Beeps(), c.beeps) << c.what;
    EXPECT_EQ(BlockOneRow(run.Shown(), drawState.currentChar, 0), c.expected[0])
        << c.what << ": font block 1 follows";
  }
}

TEST(Kfdraw, RotatesASquareGlyph) {
  test::TempDir dir;
  const std::string path = dir.Write("square.fnt", std::string(256 * 8, '\0'));
  DrawRun run;
  run.Run("<Space> r", {path});
  Glyph topRight{};
  topRight[0] = 0x01;
  EXPECT_EQ(drawState.font.glyphs[32], topRight);
  EXPECT_EQ(run.Beeps(), 0);
}

TEST(Kfdraw, DrawsWithTheMouseAndADragIsOneStep) {
  DrawRun run;
  // A press on row 2, column 1, a drag to column 8 of the same row that skips cells, a
  // release; a right-click clears column 4 again.
  run.Run("<LeftPress:" + PixelCell(2, 1) + "> <LeftDrag:" + PixelCell(2, 3) +
          "> <LeftDrag:" + PixelCell(2, 8) + "> <LeftRelease:" + PixelCell(2, 8) +
          "> <RightClick:" + PixelCell(2, 4) + ">");
  ASSERT_TRUE(run.RanOut());
  EXPECT_EQ(drawState.font.glyphs[32][1], 0xEF) << "every pixel passed, but the cleared one";
  EXPECT_EQ(drawState.cursorRow, 2);
  EXPECT_EQ(drawState.cursorCol, 4) << "the cursor follows the mouse";

  DrawRun undo;
  undo.Run("<LeftPress:" + PixelCell(2, 1) + "> <LeftDrag:" + PixelCell(5, 4) +
           "> <LeftRelease:" + PixelCell(5, 4) + "> u");
  EXPECT_EQ(drawState.font.glyphs[32], Glyph{}) << "one undo takes the whole drag back";
  EXPECT_EQ(undo.Beeps(), 0);
  undo.Run("<LeftPress:" + PixelCell(2, 1) + "> <LeftDrag:" + PixelCell(5, 4) +
           "> <LeftRelease:" + PixelCell(5, 4) + ">");
  // The line from (2, 1) to (5, 4) is the diagonal.
  for (int step = 0; step < 4; ++step)
    EXPECT_EQ(drawState.font.glyphs[32][1 + step], PixelBit(1 + step)) << step;
}

TEST(Kfdraw, PicksGlyphsFromTheTableAndWithTheWheelAndIgnoresReportsElsewhere) {
  const std::string table65 = std::to_string(kDrawTableLeft + 2 * 1 + 1) + "," +
                              std::to_string(kDrawTableTop + 4);  // the blank after glyph 65
  const std::string afterGlyph = "<LeftClick:" + table65 + ">";
  const KeyCase cases[] = {
      {"a click in the table", "<LeftClick:47,8>", 1, 1, 65},
      {"the cell after a glyph is that glyph's", afterGlyph.c_str(), 1, 1, 65},
      {"the wheel goes back", "<WheelUp:1,1>", 1, 1, 31},
      {"and on", "<WheelDown:60,20> <WheelDown:1,1>", 1, 1, 34},
      {"a right-click in the table selects too", "<RightClick:45,4>", 1, 1, 0},
  };
  for (const KeyCase& c : cases) {
    DrawRun run;
    run.Run(c.keys);
    EXPECT_EQ(drawState.currentChar, c.code) << c.what;
  }
  DrawRun elsewhere;
  elsewhere.Run("<LeftClick:30,10> <LeftClick:1,25> <RightClick:80,1> <LeftPress:" +
                PixelCell(1, 1) + "> <LeftDrag:30,4> <LeftDrag:30,5> <LeftRelease:30,5>");
  GlyphFont blank;
  Glyph corner{};
  corner[0] = 0x80;
  blank.glyphs[32] = corner;
  EXPECT_EQ(drawState.font.glyphs, blank.glyphs) << "only the pressed pixel, nothing outside";
  EXPECT_EQ(drawState.currentChar, 32);
}

TEST(Kfdraw, SavesTheFormatItReadAndSaysWhyASaveFailed) {
  test::TempDir dir;
  const std::string original = RawFont(14, 5);
  const std::string path = dir.Write("f.fnt", original);
  DrawRun run;
  run.Run("<Space> s", {path});
  std::string expected = original;
  expected[32 * 14] = static_cast<char>(expected[32 * 14] ^ 0x80);
  EXPECT_EQ(test::ReadBytes(path), expected);
  EXPECT_EQ(run.Row(25), "Saved " + path);
  EXPECT_EQ(run.Row(1).find('*'), std::string::npos) << "no unsaved mark after the save";

  DrawRun failing;
  const std::string nowhere = dir.File("no/such/dir/f.psf");
  failing.Run("<Space> w <Alt-D> " + nowhere + " <Enter>", {path});
  EXPECT_EQ(failing.Row(25), "Could not save " + nowhere + ": path not found");
  EXPECT_EQ(failing.Row(1).back(), '*') << "the changes are still unsaved";
  EXPECT_EQ(drawState.fileName, path);

  DrawRun asked;
  const std::string named = dir.File("new.psf");
  asked.Run("<Space> s " + named + " <Enter> <Space> <Space> u", {});
  EXPECT_EQ(drawState.fileName, named) << "with no name, the first save asks for one";
  ASSERT_EQ(test::ReadBytes(named).substr(0, 4), std::string("\x36\x04\x02\x10", 4));
  EXPECT_EQ(asked.Row(1).back(), '*') << "undone past the save";
}

TEST(Kfdraw, APcfFontIsReadButSavedOnlyUnderAnotherFormat) {
  const std::string pcf = "/usr/share/fonts/X11/misc/8x13.pcf.gz";
  if (!std::filesystem::exists(pcf)) GTEST_SKIP() << pcf << " is not installed";
  test::TempDir dir;
  DrawRun run;
  run.Run("<Space> s", {pcf});
  EXPECT_EQ(drawState.font.shape, (GlyphShape{13, 8}));
  EXPECT_TRUE(run.Row(25).starts_with("Could not save " + pcf + ": ")) << run.Row(25);
  const std::string bdf = dir.File("f.bdf");
  run.Run("<Space> w <Alt-D> " + bdf + " <Enter>", {pcf});
  EXPECT_EQ(run.Row(25), "Saved " + bdf);
}

TEST(Kfdraw, OpensAnotherFileAndEditsTheSampleLine) {
  test::TempDir dir;
  const std::string first = dir.Write("a.fnt", RawFont(16, 1));
  const std::string second = dir.Write("b.fnt", RawFont(8, 2));
  DrawRun run;
  run.Run("<Space> o n o y " + second + " <Enter> u t <Alt-D> \"Hello\" <Enter>", {first});
  EXPECT_EQ(drawState.fileName, second);
  EXPECT_EQ(drawState.font.shape, (GlyphShape{8, 8}));
  EXPECT_EQ(drawState.font.glyphs[32][0], static_cast<std::uint8_t>(RawFont(8, 2)[32 * 8]));
  EXPECT_EQ(run.Beeps(), 1) << "nothing to undo in the file just opened";
  EXPECT_EQ(drawState.sample, "Hello");
  EXPECT_TRUE(run.Row(kDrawSampleRow).starts_with("Sample:  Hello")) << run.Row(kDrawSampleRow);
  EXPECT_EQ(run.AttrAt(kDrawSampleRow, kDrawSampleCol + 5), kDrawText) << "after the text";

  DrawRun missing;
  missing.Run("o " + dir.File("none.fnt") + " <Enter>", {first});
  EXPECT_EQ(missing.Row(25), "Not opened: " + dir.File("none.fnt") + ": no such file");
  EXPECT_EQ(drawState.fileName, first);
}

TEST(Kfdraw, AMissingFileStartsABlankFontOfTheHeightGiven) {
  test::TempDir dir;
  const std::string path = dir.File("new.bdf");
  DrawRun run;
  run.Run("<Up> <Space> s", {"--height", "10", path});
  EXPECT_EQ(drawState.font.shape, (GlyphShape{10, 8}));
  EXPECT_EQ(drawState.cursorRow, 10);
  GlyphFont font;
  FontOrigin origin;
  std::string error;
  ASSERT_EQ(OpenDrawFont(path, 0, font, origin, error), OpenResult::kOpened) << error;
  EXPECT_EQ(origin.Format(), fonts::FontFormat::kBdf);
  EXPECT_EQ(font.glyphs[32][9], 0x80);
}

TEST(Kfdraw, AsksBeforeQuittingWithUnsavedChangesAndGivesTheCardBack) {
  DrawRun plain;
  plain.sm.adapter().PutCell(0, 0, 'X', 0x4E);
  const AdapterState before = plain.sm.adapter().State();
  plain.Run("q");
  EXPECT_EQ(plain.status, 0);
  EXPECT_FALSE(plain.RanOut()) << "no question without changes";
  const AdapterState& after = plain.sm.adapter().State();
  EXPECT_EQ(std::memcmp(after.plane2, before.plane2, sizeof before.plane2), 0);
  EXPECT_EQ(after.charMapSelect, before.charMapSelect);
  EXPECT_EQ(plain.sm.adapter().CharAt(0, 0), 'X') << "the screen as it was found";

  DrawRun changed;
  changed.Run("<Space> q n");
  EXPECT_TRUE(changed.RanOut()) << "n keeps kfdraw running";
  EXPECT_EQ(changed.Row(25).substr(0, 6), "s save");
  EXPECT_EQ(changed.sm.adapter().State().charMapSelect, kBlockSpecifierSingle)
      << "given back when the keys ran out too";
  DrawRun confirmed;
  confirmed.Run("<Space> q <Esc> q y");
  EXPECT_FALSE(confirmed.RanOut());
  EXPECT_EQ(confirmed.status, 0);

  DrawRun broken;
  broken.sm.adapter().PutCell(0, 0, 'X', 0x4E);
  broken.Run("<Space> <Ctrl-C>");
  EXPECT_EQ(broken.status, 255);
  EXPECT_EQ(broken.sm.adapter().State().charMapSelect, kBlockSpecifierSingle);
  EXPECT_EQ(broken.sm.adapter().CharAt(0, 0), 'X') << "Ctrl-C gives the card back too";
}

// Another program holds the lock at kfdraw's start, lets it go, loads font block 2 and writes
// on the screen while kfdraw runs: its work and the free lock stay; what kfdraw changed goes.
TEST(Kfdraw, PutsBackOnlyWhatItChangedAndNeverTheLock) {
  DrawRun run;
  Adapter& card = run.sm.adapter();
  card.PutCell(0, 0, 'X', 0x4E);
  const std::uint8_t blockOneBefore = BlockOneRow(card, 'A', 3);
  const std::uint8_t specifierBefore = card.State().charMapSelect;
  constexpr std::uint64_t kOtherHolder = 4242;
  card.State().lockWord = 1;
  card.State().lockHolder = kOtherHolder;
  const std::size_t blockTwo = card.FontBlockBase(2);
  constexpr int kOtherRow = 5, kOtherCol = 70;  // in the table kfdraw draws
  bool otherRan = false;
  auto snapshot = run.keyboard.beforeRead;
  run.keyboard.beforeRead = [&] {
    if (!otherRan) {
      Adapter other(card.State());
      card.State().lockHolder = 0;
      card.State().lockWord = 0;
      other.SetPlane2(blockTwo, 0x5A);
      other.PutCell(kOtherRow, kOtherCol, 'Z', 0x1F);
      otherRan = true;
    }
    snapshot();
  };
  run.Run("<Space> q y");
  ASSERT_TRUE(otherRan);
  EXPECT_EQ(card.State().lockWord, 0u) << "the lock held at the start is not left held";
  EXPECT_EQ(card.State().lockHolder, 0u);
  EXPECT_EQ(card.Plane2(blockTwo), 0x5A) << "another program's font block 2 stays";
  EXPECT_EQ(card.CharAt(kOtherRow, kOtherCol), 'Z') << "another program's text stays";
  EXPECT_EQ(card.CharAt(0, 0), 'X') << "the screen kfdraw drew over comes back";
  EXPECT_EQ(BlockOneRow(card, 'A', 3), blockOneBefore);
  EXPECT_EQ(card.State().charMapSelect, specifierBefore);
}

TEST(Kfdraw, AFileThatIsNoFontEndsItBeforeTheScreenIsTouched) {
  test::TempDir dir;
  const std::string path = dir.Write("bad.fnt", std::string(100, 'x'));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{path}, kDrawRefusedStatus, "kfdraw: " + path + ": its 100 bytes are not 256 glyphs"},
      {{"--height", "17"}, kDrawUsageStatus, "kfdraw: --height takes 1 to 16 rows, not 17"},
      {{"--half", "1", dir.File("new.psf")}, kDrawRefusedStatus, "kfdraw: " + dir.File("new.psf")},
      {{"--bold"}, kDrawUsageStatus, "kfdraw: unknown option --bold; usage: kfdraw"},
  };
  for (const Case& c : cases) {
    DrawRun run;
    run.sm.adapter().PutCell(0, 0, 'X', 0x4E);
    run.Run("<Space>", c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_EQ(run.sm.host.console.substr(0, c.message.size()), c.message);
    EXPECT_EQ(std::count(run.sm.host.console.begin(), run.sm.host.console.end(), '\n'), 1);
    EXPECT_FALSE(run.RanOut()) << "no key was read";
    EXPECT_EQ(run.sm.adapter().AttrAt(0, 0), 0x4E);
  }
}

}  // namespace
}  // namespace kf
