// kfdraw on a scripted PC, drawing whole fonts: ranges of glyphs, the edits that act on every
// glyph of one, the clipboard of many glyphs, scanlines across the font, two fonts, the proof
// page, the cursor's pixel, and a file replaced while it was open.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "draw/emergency_save.h"
#include "draw/glyph_labels.h"
#include "draw/kfdraw.h"
#include "draw/transforms.h"
#include "platform/dos/dos.h"
#include "tests/draw/draw_test_support.h"
#include "tests/support/temp_dir.h"

namespace kf {
namespace {

using test::DrawRun;

std::string RawFont(int height, int seed = 0) {
  std::string bytes(static_cast<std::size_t>(256 * height), '\0');
  for (std::size_t at = 0; at < bytes.size(); ++at)
    bytes[at] = static_cast<char>((at * 37 + seed) >> 2);
  return bytes;
}

GlyphFont RawGlyphs(int height, int seed = 0) {
  const std::string bytes = RawFont(height, seed);
  GlyphFont font;
  font.shape = {height, kGlyphWidth};
  for (int code = 0; code < kGlyphCount; ++code)
    for (int row = 0; row < height; ++row)
      font.glyphs[code][row] = static_cast<std::uint8_t>(bytes[code * height + row]);
  font.labels = LabelsOf(fonts::Font{}, 0);  // a raw file's glyphs stand for code page 437's
  return font;
}

int TableRow(int code) { return kDrawTableTop + code / 16; }
int TableCol(int code) { return kDrawTableLeft + 2 * (code % 16); }
std::string TableCell(int code) {
  return std::to_string(TableCol(code)) + "," + std::to_string(TableRow(code));
}

TEST(KfdrawRanges, EditsActOnEveryGlyphOfTheRangeAsOneStepAndUndoGivesEachBack) {
  test::TempDir dir;
  const std::string path = dir.Write("f.fnt", RawFont(8));
  const GlyphFont original = RawGlyphs(8);
  const GlyphShape shape = original.shape;
  struct Case {
    const char* what;
    const char* keys;
    Glyph (*transform)(const Glyph&, GlyphShape);
  };
  const Case cases[] = {
      {"Shift+Right", "<Shift-Right>", ShiftedRight},
      {"Shift+Up", "<Shift-Up>", ShiftedUp},
      {"m", "m", MirroredLeftRight},
      {"M", "M", MirroredTopBottom},
      {"i", "i", Inverted},
      {"b", "b", Bolded},
      {"B", "B", Thinned},
  };
  for (const Case& c : cases) {
    // 65 to 67 with [ and ], each end at the current glyph.
    DrawRun run;
    run.Run(std::string("g 65 <Enter> [ g 67 <Enter> ] ") + c.keys, {path});
    ASSERT_TRUE(run.RanOut()) << c.what;
    for (int code = 64; code <= 68; ++code) {
      const bool in = code >= 65 && code <= 67;
      EXPECT_EQ(drawState.font.glyphs[code],
                in ? c.transform(original.glyphs[code], shape) : original.glyphs[code])
          << c.what << ", glyph " << code;
    }
    EXPECT_EQ(run.AttrAt(TableRow(65), TableCol(65)), kDrawGlyphRange) << "shown in the table";
    EXPECT_EQ(run.AttrAt(TableRow(67), TableCol(67)), kDrawGlyphMark) << "the current glyph";
    EXPECT_EQ(run.AttrAt(TableRow(68), TableCol(68)), kDrawGlyph);

    DrawRun undone;
    undone.Run(std::string("g 65 <Enter> [ g 67 <Enter> ] ") + c.keys + " u", {path});
    EXPECT_EQ(drawState.font, original) << c.what << ": one undo gives every glyph back";
    EXPECT_FALSE(drawState.history.Modified());
  }
  DrawRun clear;
  clear.Run("g 70 <Enter> ] g 68 <Enter> [ x", {path});
  for (int code = 67; code <= 71; ++code)
    EXPECT_EQ(drawState.font.glyphs[code] == Glyph{}, code >= 68 && code <= 70) << code;
  DrawRun fill;
  fill.Run("[ f <Esc> g 33 <Enter> f", {path});
  EXPECT_EQ(drawState.font.glyphs[32], Filled(shape)) << "a range of one";
  EXPECT_EQ(drawState.font.glyphs[33], Filled(shape)) << "after Escape, the current glyph only";
  EXPECT_FALSE(drawState.range);
  EXPECT_EQ(fill.AttrAt(TableRow(32), TableCol(32)), kDrawGlyph) << "the range is gone";
}

TEST(KfdrawRanges, ADragOverTheTableSelectsFromTheFirstToTheLastAndCopyPastesThemAll) {
  test::TempDir dir;
  const std::string path = dir.Write("f.fnt", RawFont(8));
  const GlyphFont original = RawGlyphs(8);
  DrawRun run;
  // Dragged back from 0x52 to 0x41: the range is 0x41-0x52 whatever the direction.
  run.Run("<LeftPress:" + TableCell(0x52) + "> <LeftDrag:" + TableCell(0x47) + "> <LeftDrag:" +
              TableCell(0x41) + "> <LeftRelease:" + TableCell(0x41) + "> c g 250 <Enter> v",
          {path});
  ASSERT_TRUE(drawState.range);
  EXPECT_EQ(drawState.range->first, 0x41);
  EXPECT_EQ(drawState.range->last, 0x52);
  EXPECT_EQ(drawState.clipboard.size(), 18u);
  for (int code = 250; code <= 255; ++code)
    EXPECT_EQ(drawState.font.glyphs[code], original.glyphs[0x41 + code - 250])
        << "pasted from the current glyph on, cut at 255";
  EXPECT_EQ(drawState.font.glyphs[0], original.glyphs[0]) << "nothing wraps round";

  DrawRun one;
  one.Run("g 66 <Enter> c g 0 <Enter> v u <PgDn> v", {path});
  EXPECT_EQ(drawState.font.glyphs[0], original.glyphs[0]) << "the paste undone";
  EXPECT_EQ(drawState.font.glyphs[1], original.glyphs[66]) << "one glyph";
  EXPECT_EQ(drawState.font.glyphs[2], original.glyphs[2]);
}

TEST(KfdrawRanges, SlantAsksForItsRowsAndRefusesAnythingButOneToSixteen) {
  test::TempDir dir;
  const std::string path = dir.Write("f.fnt", RawFont(16));
  const GlyphFont original = RawGlyphs(16);
  DrawRun byDefault;
  byDefault.Run("[ <PgDn> ] / <Enter>", {path});
  for (int code : {32, 33})
    EXPECT_EQ(drawState.font.glyphs[code], Slanted(original.glyphs[code], original.shape, 4, 13))
        << "four rows a column from row 13, the raw font having no baseline";
  DrawRun two;
  two.Run("/ <Alt-D> 2 <Enter>", {path});
  EXPECT_EQ(drawState.font.glyphs[32], Slanted(original.glyphs[32], original.shape, 2, 13));
  for (const char* bad : {"0", "17", "x", ""}) {
    DrawRun refused;
    refused.Run(std::string("/ <Alt-D> ") + bad + " <Enter>", {path});
    EXPECT_EQ(drawState.font, original) << bad;
    EXPECT_EQ(refused.Beeps(), 1) << bad;
    EXPECT_TRUE(refused.Row(25).starts_with("Not slanted: ")) << refused.Row(25);
  }
  DrawRun turned;
  turned.Run("r", {path});
  EXPECT_EQ(turned.Row(25),
            "Not turned: only a square glyph turns, and this font's are 8 wide and 16 high");
}

TEST(KfdrawRows, ScanlinesChangeEveryGlyphAsOneStepAndSaveTheNewHeight) {
  test::TempDir dir;
  const std::string path = dir.Write("f.fnt", RawFont(8));
  const GlyphFont original = RawGlyphs(8);
  DrawRun run;
  run.Run("<Down> <Down> + s", {path});
  EXPECT_EQ(drawState.font.shape.height, 9);
  EXPECT_TRUE(run.Row(13).starts_with("   └")) << "the grid is 9 rows high now";
  const std::string saved = test::ReadBytes(path);
  ASSERT_EQ(saved.size(), 256u * 9);
  for (int code : {0, 65, 255})
    for (int row = 0; row < 9; ++row)
      EXPECT_EQ(static_cast<std::uint8_t>(saved[code * 9 + row]),
                row == 2 ? 0 : original.glyphs[code][row < 2 ? row : row - 1]);

  const std::string again = dir.Write("g.fnt", RawFont(8));
  DrawRun undone;
  undone.Run("= - - u u u", {again});
  EXPECT_EQ(drawState.font, original) << "each one undo step";
  EXPECT_TRUE(undone.Row(12).starts_with("   └")) << "8 rows high again";

  for (const auto& [height, key] : {std::pair{1, "-"}, std::pair{16, "+"}, std::pair{16, "="}}) {
    DrawRun refused;
    refused.Run(std::string(key), {"--height", std::to_string(height)});
    EXPECT_EQ(drawState.font.shape.height, height) << key;
    EXPECT_EQ(refused.Beeps(), 1) << key;
  }
}

TEST(KfdrawTwoFonts, TabSwitchesFontsThatShareTheClipboardAndQuitAsksForEach) {
  test::TempDir dir;
  const std::string first = dir.Write("a.fnt", RawFont(8, 1));
  const std::string second = dir.Write("b.fnt", RawFont(14, 2));
  const GlyphFont a = RawGlyphs(8, 1), b = RawGlyphs(14, 2);
  DrawRun run;
  run.Run("g 65 <Enter> [ g 70 <Enter> ] c <Tab> g 97 <Enter> v s <Tab>", {first, second});
  ASSERT_TRUE(run.RanOut());
  EXPECT_EQ(drawState.shownFont, 1);
  EXPECT_NE(run.Row(1).find("Font 1: "), std::string::npos) << run.Row(1);
  EXPECT_TRUE(run.Row(1).ends_with("/a.fnt")) << run.Row(1);
  const std::string saved = test::ReadBytes(second);
  ASSERT_EQ(saved.size(), 256u * 14);
  for (int code = 97; code <= 102; ++code)
    for (int row = 0; row < 14; ++row)
      EXPECT_EQ(static_cast<std::uint8_t>(saved[code * 14 + row]),
                row < 8 ? a.glyphs[65 + code - 97][row] : 0)
          << "8-row glyphs in a 14-row font, code " << code;
  EXPECT_EQ(static_cast<std::uint8_t>(saved[103 * 14]), b.glyphs[103][0]);
  EXPECT_EQ(test::ReadBytes(first), RawFont(8, 1)) << "the first font untouched";
  EXPECT_FALSE(drawState.history.Modified());
  ASSERT_TRUE(drawState.otherFont);
  EXPECT_FALSE(drawState.otherFont->history.Modified()) << "each font has its own history";

  DrawRun shown;
  shown.Run("<Tab>", {first, second});
  EXPECT_NE(shown.Row(1).find("8x14"), std::string::npos) << shown.Row(1);
  EXPECT_NE(shown.Row(1).find("Font 2: "), std::string::npos) << shown.Row(1);
  EXPECT_TRUE(shown.Row(1).ends_with("/b.fnt")) << shown.Row(1);

  DrawRun bothChanged;
  bothChanged.Run("<Space> <Tab> <Space> q y n", {first, second});
  EXPECT_TRUE(bothChanged.RanOut()) << "a no for the second font keeps kfdraw running";
  DrawRun quits;
  quits.Run("<Space> <Tab> <Space> q y y", {first, second});
  EXPECT_FALSE(quits.RanOut());
  EXPECT_EQ(quits.status, 0);
  DrawRun oneChanged;
  oneChanged.Run("<Space> <Tab> q y", {first, second});
  EXPECT_FALSE(oneChanged.RanOut()) << "asked once, for the font with changes";

  DrawRun refused;
  const std::string bad = dir.Write("bad.fnt", std::string(100, 'x'));
  refused.Run("<Space>", {first, bad});
  EXPECT_EQ(refused.status, kDrawRefusedStatus);
  EXPECT_FALSE(refused.RanOut()) << "ended before the screen opened";
  EXPECT_TRUE(refused.sm.host.console.starts_with("kfdraw: " + bad + ": "))
      << refused.sm.host.console;
}

TEST(KfdrawScreen, TheProofPageShowsTheFontAndTheCursorsPixelShowsOnSetAndClear) {
  DrawRun proof;
  proof.Run("P 4 2");
  ASSERT_TRUE(proof.RanOut());
  EXPECT_EQ(proof.Row(2).substr(0, 20), " The quick brown fox");
  EXPECT_EQ(proof.Row(4).substr(0, 10), " ABCDEFGHI");
  EXPECT_EQ(proof.AttrAt(2, 2), 0x28) << "paper stepped to green, ink on to dark grey: bright";
  EXPECT_EQ(proof.CharAt(13, 2), 0) << "all 256 glyphs, from 0";
  EXPECT_EQ(proof.CharAt(20, 2 + 2 * 31), 255);
  for (int row = 1; row <= 25; ++row)
    EXPECT_TRUE(proof.AttrAt(row, 40) & kAttrIntensityBit) << "every cell in the font, row " << row;
  DrawRun keys;
  keys.Run("<F1>");
  EXPECT_EQ(keys.Row(25), "  Press any key to go back.") << "the page of keys fits the screen";
  DrawRun back;
  back.Run("P x");
  EXPECT_TRUE(back.Row(1).starts_with(" kfdraw ")) << "any other key goes back";

  DrawRun cursor;
  cursor.Run("<Space> <Right>");
  EXPECT_EQ(cursor.AttrAt(PixelScreenRow(1), PixelScreenCol(1)), kDrawText) << "left behind";
  EXPECT_EQ(cursor.AttrAt(PixelScreenRow(1), PixelScreenCol(2)), kDrawCursorClear);
  DrawRun onSet;
  onSet.Run("<Space>");
  EXPECT_EQ(onSet.AttrAt(PixelScreenRow(1), PixelScreenCol(1)), kDrawCursorSet);
  EXPECT_EQ(onSet.AttrAt(PixelScreenRow(1), PixelScreenCol(1) + 1), kDrawCursorSet);
}

TEST(KfdrawSave, AFileReplacedWhileOpenIsOverwrittenOnlyWhenTheUserSaysSo) {
  test::TempDir dir;
  const std::string path = dir.Write("f.fnt", RawFont(8));
  const std::string theirs = RawFont(8, 9);
  for (const char* answer : {"n", "y"}) {
    test::WriteBytes(path, RawFont(8));
    DrawRun run;
    // Before the s is read, another program renames its font over the file.
    run.keyboard.beforeRead = [&run, &dir, &path, &theirs] {
      if (run.keyboard.keys.size() == 2) {
        const std::string other = dir.Write("other.fnt", theirs);
        std::filesystem::rename(other, path);
      }
      if (run.keyboard.keys.empty())
        run.keyboard.atEnd = std::make_unique<AdapterState>(run.sm.adapter().State());
    };
    run.Run(std::string("<Space> s ") + answer, {path});
    std::string mine = RawFont(8);
    mine[32 * 8] = static_cast<char>(mine[32 * 8] ^ 0x80);
    EXPECT_EQ(test::ReadBytes(path), *answer == 'y' ? mine : theirs) << answer;
    EXPECT_EQ(drawState.font.glyphs[32][0], static_cast<std::uint8_t>(mine[32 * 8]))
        << "the editor's font kept either way";
    EXPECT_EQ(drawState.history.Modified(), *answer == 'n');
  }
}

TEST(KfdrawSave, AnEndingSignalKeepsTheUnsavedFontsBesideTheirFiles) {
  test::TempDir dir;
  const std::string first = dir.Write("a.fnt", RawFont(8, 1));
  const std::string second = dir.Write("b.fnt", RawFont(8, 2));
  dir.Write("a.fnt.save", "taken");
  DrawRun run;
  run.keyboard.beforeRead = [&run] {
    if (run.keyboard.keys.size() == 1) std::raise(SIGTERM);
  };
  run.Run("<Space> <Tab> <Space> s <Right>", {first, second});
  EXPECT_EQ(CaughtEndingSignal(), SIGTERM);
  EXPECT_EQ(run.status, kCtrlBreakStatus);
  EXPECT_EQ(test::ReadBytes(dir.File("a.fnt.save")), "taken") << "never replaced";
  std::string changed = RawFont(8, 1);
  changed[32 * 8] = static_cast<char>(changed[32 * 8] ^ 0x80);
  EXPECT_EQ(test::ReadBytes(dir.File("a.fnt.save.1")), changed);
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.fnt.save"))) << "b was saved";
  EXPECT_NE(
      run.sm.host.console.find("the unsaved changes of " + first + " are in " + first + ".save.1"),
      std::string::npos)
      << run.sm.host.console;
  ForgetEndingSignal();
}

}  // namespace
}  // namespace kf
