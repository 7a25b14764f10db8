// What the glyphs kfdraw edits stand for: the list typed on the prompt row, the status line,
// going to a code point, the sample line typed in the font's own codes, the code page chosen.
#include "draw/glyph_labels.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "draw/kfdraw.h"
#include "tests/draw/draw_test_support.h"
#include "tests/support/temp_dir.h"

namespace kf {
namespace {

using test::DrawRun;

TEST(GlyphLabels, TheListParsesAsEntriesAndSequencesAndAnythingElseIsRefused) {
  struct Case {
    const char* text;
    bool parses;
    fonts::GlyphUnicode label;
  };
  const Case cases[] = {
      {"U+00E9 U+0065,U+0301", true, {{U'\u00e9'}, {U"\u0065\u0301"}}},
      {"  u+20ac\tU+10FFFF ", true, {{U'\u20ac', U'\U0010FFFF'}, {}}},
      {"", true, {}},
      {"U+E9", false, {}},
      {"U+0041,", false, {}},
      {"U+110000", false, {}},
      {"U+D800", false, {}},
      {"U+FFFF", false, {}},
      {"0x41", false, {}},
      {"U+00G1", false, {}},
  };
  for (const Case& c : cases) {
    fonts::GlyphUnicode label{{U'x'}, {}};
    EXPECT_EQ(ParseLabelText(c.text, label), c.parses) << c.text;
    if (c.parses) {
      EXPECT_EQ(label, c.label) << c.text;
      fonts::GlyphUnicode again;
      ASSERT_TRUE(ParseLabelText(LabelText(label), again));
      EXPECT_EQ(again, label) << LabelText(label);
    } else {
      EXPECT_EQ(label, (fonts::GlyphUnicode{{U'x'}, {}})) << "unchanged: " << c.text;
    }
  }
}

TEST(GlyphLabels, ASaveHandsTheEditedTableToTheWriterAndLeavesAnUneditedOneAlone) {
  fonts::Font font;
  font.glyphCount = 512;
  GlyphLabels labels = LabelsOf(font, 0);
  EXPECT_EQ(labels[0x82].points, std::vector<char32_t>{U'\u00e9'}) << "code page 437's";
  CarryLabels(labels, 0, font);
  EXPECT_TRUE(font.unicode.empty()) << "nothing edited: the writers label as they always did";
  labels[0x41] = {{U'\u20ac'}, {U"\u0065\u0301"}};
  CarryLabels(labels, 0, font);
  ASSERT_EQ(font.unicode.size(), 512u);
  EXPECT_EQ(font.unicode[0x41], labels[0x41]);
  EXPECT_EQ(font.unicode[0x42].points, std::vector<char32_t>{U'B'});
  EXPECT_TRUE(font.unicode[300].points.empty());
  EXPECT_EQ(LabelsOf(font, 0), labels);
}

std::string RawFont() {
  std::string bytes(256 * 8, '\0');
  for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>(at * 7);
  return bytes;
}

TEST(Kfdraw, EditsWhatAGlyphStandsForAndGoesToTheGlyphOfACodePoint) {
  test::TempDir dir;
  const std::string path = dir.Write("f.fnt", RawFont());
  DrawRun run;
  run.Run(
      "g 0x82 <Enter> U <Alt-D> \"U+00E9 U+0065,U+0301\" <Enter> "
      "g 65 <Enter> U <Alt-D> U+20AC <Enter> "
      "U <Alt-D> U+12G4 <Enter> "
      "g U+00E9 <Enter>",
      {path});
  EXPECT_EQ(run.Beeps(), 1) << "the list that does not parse";
  EXPECT_EQ(drawState.currentChar, 0x82);
  EXPECT_EQ(drawState.font.labels[0x82], (fonts::GlyphUnicode{{U'\u00e9'}, {U"e\u0301"}}));
  EXPECT_EQ(drawState.font.labels[65].points, std::vector<char32_t>{U'\u20ac'}) << "kept";
  EXPECT_TRUE(run.Row(1).starts_with(" kfdraw  Glyph 130 0x82 U+00E9 U+0065,U+0301   8x8"))
      << run.Row(1);
  EXPECT_TRUE(drawState.history.Modified());

  DrawRun refused;
  refused.Run("U <Alt-D> U+12G4 <Enter>", {path});
  EXPECT_EQ(refused.Beeps(), 1);
  EXPECT_TRUE(refused.Row(25).starts_with("Not a list of code points: U+12G4")) << refused.Row(25);
  EXPECT_FALSE(drawState.history.Modified()) << "nothing changed";

  DrawRun missing;
  missing.Run("g U+20AC <Enter> U <Alt-D> U+20AC <Enter> g 0 <Enter> u g U+20AC <Enter>", {path});
  EXPECT_EQ(missing.Beeps(), 2) << "none stands for it, then the edit is undone";
  EXPECT_EQ(missing.Row(25), "No glyph stands for U+20AC");
  EXPECT_EQ(drawState.currentChar, 0);
}

TEST(Kfdraw, AListTooLongForThePromptRowIsNotOfferedCutShort) {
  DrawStart start;
  start.font.shape = {8, 8};
  for (char32_t point = 0x2100; point < 0x210C; ++point)  // twelve, as a font's table may give
    start.font.labels[32].points.push_back(point);
  const GlyphLabels before = start.font.labels;
  DrawRun run;
  std::vector<KeyEvent> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("U", keys, error));
  run.keyboard.keys.assign(keys.begin(), keys.end());
  RunProgram(
      run.machine,
      [&start](Machine& machine, const std::vector<std::string>&) {
        RunKfdraw(machine, std::move(start));
      },
      {}, "kfdraw");
  EXPECT_EQ(drawState.font.labels, before) << "kept whole";
  EXPECT_EQ(run.Beeps(), 1);
  EXPECT_TRUE(run.Row(25).starts_with("Too many code points to edit")) << run.Row(25);
}

TEST(Kfdraw, AFileNameTypedWithAccentsIsTheNameOnTheDisk) {
  test::TempDir dir;
  const std::string path = dir.Write("f.fnt", RawFont());
  DrawRun run;
  run.Run("<Space> w <Alt-D> " + dir.File("café.fnt") + " <Enter> w <Enter>", {path});
  EXPECT_TRUE(std::filesystem::exists(dir.File("café.fnt")));
  EXPECT_EQ(drawState.fileName, dir.File("café.fnt"));
  EXPECT_TRUE(run.Row(1).ends_with("café.fnt")) << run.Row(1);
  EXPECT_EQ(run.Row(25), "Saved " + dir.File("café.fnt")) << "offered again, whole";
}

// A 6-pixel font: the cursor wraps and the mouse draws within its 6 columns.
TEST(Kfdraw, ANarrowFontIsEditedAtItsOwnWidth) {
  test::TempDir dir;
  std::string bdf =
      "STARTFONT 2.1\nFONT narrow\nSIZE 8 75 75\nFONTBOUNDINGBOX 6 8 0 -2\n"
      "STARTPROPERTIES 2\nFONT_ASCENT 6\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 1\n"
      "STARTCHAR A\nENCODING 65\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 8 0 -2\nBITMAP\n"
      "00\n00\n00\n00\n00\n00\n00\n00\nENDCHAR\nENDFONT\n";
  const std::string path = dir.Write("n.bdf", bdf);
  DrawRun run;
  run.Run("g 65 <Enter> <Left> <Space> <LeftClick:" + test::PixelCell(2, 7) +
              "> <LeftClick:" + test::PixelCell(3, 6) + ">",
          {path});
  EXPECT_EQ(drawState.font.shape, (GlyphShape{8, 6}));
  EXPECT_EQ(drawState.font.glyphs[65][0], PixelBit(6)) << "Left from column 1 is column 6";
  EXPECT_EQ(drawState.font.glyphs[65][1], 0) << "column 7 is outside the glyph";
  EXPECT_EQ(drawState.font.glyphs[65][2], PixelBit(6));
  EXPECT_TRUE(run.Row(1).starts_with(" kfdraw  Glyph  65 0x41 U+0041   6x8   Pixel 6,3"))
      << run.Row(1);
}

TEST(Kfdraw, TheSampleLineTakesEachCharacterAsTheCodeTheFontGivesIt) {
  test::TempDir dir;
  const std::string path = dir.Write("f.fnt", RawFont());
  DrawRun run;
  run.Run(
      "t <Alt-D> ABC é DEF € GH <Enter> "
      "g 0x80 <Enter> U <Alt-D> U+20AC <Enter> t <End> € <Enter>",
      {path});
  EXPECT_EQ(run.Beeps(), 1) << "code page 437 has no €";
  EXPECT_EQ(drawState.sample,
            "ABC\x82"
            "DEFGH\x80")
      << "the font that says € is its glyph 80h";
}

TEST(Kfdraw, ACodePageChoosesTheCharactersAndAnUnknownOneIsRefusedFirst) {
  test::TempDir dir;
  std::string error;
  bool usage = false;
  DrawStart start;
  EXPECT_FALSE(
      PrepareDrawStart({"--codepage", "NO-SUCH-PAGE", dir.File("none.psf")}, start, error, usage));
  EXPECT_TRUE(usage);
  EXPECT_TRUE(error.starts_with("--codepage: iconv knows no code page \"NO-SUCH-PAGE\"")) << error;

  const std::string path = dir.Write("f.fnt", RawFont());
  DrawStart cp850;
  ASSERT_TRUE(PrepareDrawStart({"--codepage", "CP850", path}, cp850, error, usage)) << error;
  EXPECT_EQ(cp850.font.labels[0x9B].points, std::vector<char32_t>{U'\u00f8'}) << "CP850's ø";
  EXPECT_EQ(cp850.font.glyphs[0x9B][0], static_cast<std::uint8_t>(RawFont()[0x9B * 8]))
      << "a raw file is taken to be in the code page";
}

}  // namespace
}  // namespace kf
