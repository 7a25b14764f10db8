// kfconvert's OTB and TrueType fonts against the programs that read them: fontconfig's
// fc-query and fc-match, fontTools, ots-sanitize, and fonttosfnt as a second writer.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "fonts/font_formats.h"
#include "fonts/sfnt_writer.h"
#include "platform/common/cp437.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

namespace kf {
namespace {

namespace fs = std::filesystem;
using fonts::Font;
using test::ReadBytes;
using test::RunConvert;
using test::TempDir;

constexpr const char* kLat15 = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";

#define REQUIRE_LAT15()                                                                           \
  do {                                                                                            \
    if (!fs::exists(kLat15)) GTEST_SKIP() << kLat15 << " is not installed (console-setup-linux)"; \
  } while (false)

struct Captured {
  int status = -1;
  std::string out;
};

// Runs `command` through the shell; its standard output, and standard error too.
Captured Capture(const std::string& command) {
  Captured captured;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return captured;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    captured.out.append(chunk, got);
  const int status = pclose(pipe);
  captured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return captured;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

Font Lat15() {
  Font font;
  EXPECT_FALSE(fonts::ReadFontFile(kLat15, fonts::FontFormat::kPsf, font));
  return font;
}

// One sfnt glyph's cell as text: rows of '#' and '.', blank-separated.
std::string CellText(const fonts::PixelGrid& cell) {
  std::string text;
  for (int r = 0; r < cell.height; ++r) {
    if (r > 0) text += ' ';
    for (int c = 0; c < cell.width; ++c) text += cell.At(c, r) ? '#' : '.';
  }
  return text;
}

TEST(KfconvertSfnt, RefusesBadFamiliesAndOptionsBeforeWritingAnything) {
  TempDir dir;
  const std::string input = dir.Write("in.fnt", test::RandomBytes(4096, 20));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--family", "", input, dir.File("a.ttf")}, 1, "the font family name is empty"},
      {{"--family", "Caf\xc3\xa9", input, dir.File("a.ttf")}, 1, "other than printable ASCII"},
      {{input, dir.File("Caf\xc3\xa9.otb")}, 1, "choose one with --family"},
      {{"--aspect", "4:3", input, dir.File("a.otb")}, 1, "write a TrueType font"},
      {{"--dots", "10", input, dir.File("a.ttf")}, 2, "--dots takes 8 or 9"},
      {{"--otb", input, dir.File("a.ttf")}, 2, "--otb goes with --install"},
      {{"--install", "--otb", "--aspect", "4:3", input}, 2, "makes no OTB"},
      {{"--half", "1", input, dir.File("a.ttf")}, 2, "unknown option --half"},
      {{"--uninstall", "bad\tname"}, 1, "printable ASCII"},
  };
  for (const auto& c : cases) {
    const test::ToolRun run = RunConvert(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename(), "in.fnt");
}

TEST(KfconvertSfnt, AFontWithoutUnicodeGetsCodePage437AndSaysSo) {
  TempDir dir;
  const std::string input = dir.Write("in.fnt", test::RandomBytes(4096, 21));
  const test::ToolRun run = RunConvert({input, dir.File("My Font.otb")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "kfconvert: " + input +
                         ": it names no Unicode characters; its glyphs are taken as code page "
                         "437\n");
  EXPECT_EQ(ReadBytes(dir.File("My Font.otb")).substr(0, 4), std::string("\0\1\0\0", 4));
}

TEST(FcQuery, SeesAMonospacedBitmapOtbAndAnOutlineTtf) {
  REQUIRE_PROGRAM("fc-query");
  TempDir dir;
  const std::string input = dir.Write("in.fnt", test::RandomBytes(4096, 22));
  const struct {
    std::vector<std::string> args;
    const char* file;
    const char* expected;
  } cases[] = {
      {{input, dir.File("k.otb")}, "k.otb", "k|100|16|False|False\n"},
      {{input, dir.File("k.ttf")}, "k.ttf", "k|100||True|True\n"},
      {{"--dots", "9", "--family", "K Nine", input, dir.File("n.ttf")},
       "n.ttf",
       "K Nine|100||True|True\n"},
      {{"--dots", "9", "--family", "K Nine", input, dir.File("n.otb")},
       "n.otb",
       "K Nine|100|16|False|False\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RunConvert(c.args).status, 0) << c.file;
    const Captured query =
        Capture("fc-query -f '%{family}|%{spacing}|%{pixelsize}|%{outline}|%{scalable}\\n' " +
                dir.File(c.file));
    EXPECT_EQ(query.out, c.expected) << c.file;
  }
}

// A python3 that has fontTools, or an empty text.
std::string PythonWithFontTools() {
  for (const char* python : {"python3", "/usr/bin/python3"})
    if (Capture(std::string(python) + " -c 'import fontTools'").status == 0) return python;
  return {};
}

// Decompiles every table, then prints each glyph of the strike as fontTools finds it.
constexpr const char* kStrikeScript = R"(import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
for tag in font.keys():
    font[tag]
order = font.getGlyphOrder()
metrics = font['EBLC'].strikes[0].indexSubTables[0].metrics
strike = font['EBDT'].strikeData[0]
for index, name in enumerate(order):
    data = strike[name].imageData
    rows = []
    for r in range(metrics.height):
        bits = [r * metrics.width + c for c in range(metrics.width)]
        rows.append(''.join('#' if data[b // 8] & (0x80 >> (b % 8)) else '.' for b in bits))
    print(index, ' '.join(rows))
)";

TEST(FontTools, DecompilesEveryTableAndReadsOurStrike) {
  REQUIRE_LAT15();
  const std::string python = PythonWithFontTools();
  if (python.empty()) GTEST_SKIP() << "fontTools is not installed (python3-fonttools)";
  TempDir dir;
  const std::string script = dir.Write("strike.py", kStrikeScript);
  const Font font = Lat15();
  for (const bool nineDots : {false, true}) {
    for (const char* name : {"f.otb", "f.ttf"}) {
      std::vector<std::string> args = {kLat15, dir.File(name)};
      if (nineDots) args.insert(args.begin(), {"--dots", "9"});
      ASSERT_EQ(RunConvert(args).status, 0);
      const Captured decoded = Capture(python + " " + script + " " + dir.File(name));
      ASSERT_EQ(decoded.status, 0) << decoded.out;
      std::istringstream lines(decoded.out);
      std::string line;
      std::getline(lines, line);  // .notdef
      for (int g = 0; g < font.glyphCount; ++g) {
        ASSERT_TRUE(std::getline(lines, line)) << name;
        EXPECT_EQ(line, std::to_string(g + 1) + " " + CellText(fonts::SfntCell(font, g, nineDots)))
            << name << (nineDots ? " 9 dots" : "");
      }
    }
  }
}

TEST(OtsSanitize, AcceptsEveryTrueTypeVariant) {
  REQUIRE_PROGRAM("ots-sanitize");
  REQUIRE_LAT15();
  TempDir dir;
  const std::vector<std::vector<std::string>> variants = {
      {}, {"--dots", "9"}, {"--aspect", "4:3"}, {"--dots", "9", "--aspect", "4:3"}};
  for (std::vector<std::string> args : variants) {
    args.push_back(kLat15);
    args.push_back(dir.File("f.ttf"));
    ASSERT_EQ(RunConvert(args).status, 0);
    const Captured check = Capture("ots-sanitize " + dir.File("f.ttf") + " " + dir.File("o.ttf"));
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

// Each character of code page 437 as FreeType draws it from a font's strike, as text.
std::vector<std::string> StrikeCells(const std::string& path, int width, int height) {
  std::vector<std::string> cells;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return cells;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0 && FT_Select_Size(face, 0) == 0) {
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    for (int code = 1; code < kGlyphCount; ++code) {
      fonts::PixelGrid cell{width, height,
                            std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
      const FT_UInt index = FT_Get_Char_Index(face, Cp437FontLabel(code));
      if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned y = 0; y < bitmap.rows; ++y)
          for (unsigned x = 0; x < bitmap.width; ++x) {
            const int col = face->glyph->bitmap_left + static_cast<int>(x);
            const int row = ascent - face->glyph->bitmap_top + static_cast<int>(y);
            const bool ink = (bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x / 8] &
                              (0x80u >> (x % 8))) != 0;
            if (ink && col >= 0 && row >= 0 && col < width && row < height)
              cell.ink[static_cast<std::size_t>(row) * width + col] = 1;
          }
      }
      cells.push_back(std::to_string(code) + (index == 0 ? " missing " : " ") + CellText(cell));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return cells;
}

TEST(Fonttosfnt, ReadsOurBdfAndItsOtbDrawsAsOurs) {
  REQUIRE_PROGRAM("fonttosfnt");
  REQUIRE_LAT15();
  TempDir dir;
  // Through a raw file, which has no Unicode table, so that both take code page 437's.
  ASSERT_EQ(RunConvert({kLat15, dir.File("f.fnt")}).status, 0);
  ASSERT_EQ(RunConvert({dir.File("f.fnt"), dir.File("f.bdf")}).status, 0);
  ASSERT_EQ(RunConvert({dir.File("f.fnt"), dir.File("ours.otb")}).status, 0);
  const Captured made =
      Capture("fonttosfnt -o " + dir.File("theirs.otb") + " " + dir.File("f.bdf"));
  ASSERT_EQ(made.status, 0) << made.out;
  const std::vector<std::string> theirs = StrikeCells(dir.File("theirs.otb"), 8, 16);
  const std::vector<std::string> ours = StrikeCells(dir.File("ours.otb"), 8, 16);
  ASSERT_EQ(ours.size(), 255u);
  EXPECT_EQ(theirs, ours);
}

// kfconvert --install and --uninstall in a home of the test's own, seen by fc-match and fc-list
// started afterwards.
TEST(FcMatch, FindsTheInstalledFamilyAndLosesItAfterUninstall) {
  REQUIRE_PROGRAM("fc-match");
  REQUIRE_LAT15();
  const char* program = std::getenv("KF_KFCONVERT");
  if (program == nullptr) GTEST_SKIP() << "KF_KFCONVERT names the kfconvert binary under ctest";
  TempDir home;
  const std::string env = "env HOME=" + Quoted(home.String()) +
                          " XDG_DATA_HOME=" + Quoted(home.File("data")) +
                          " XDG_CONFIG_HOME=" + Quoted(home.File("config")) +
                          " XDG_CACHE_HOME=" + Quoted(home.File("cache")) + " ";
  const std::string folder = home.File("data") + "/fonts/kfont";
  const std::string rule =
      home.File("config") + "/fontconfig/conf.d/60-kfont-accept-bitmap-fonts.conf";
  const Captured install = Capture(env + program + " --install --otb --family 'Kf Test' " + kLat15);
  ASSERT_EQ(install.status, 0) << install.out;
  EXPECT_TRUE(fs::exists(folder + "/Kf Test.ttf"));
  EXPECT_TRUE(fs::exists(folder + "/Kf Test.otb"));
  // Where the system turns bitmap fonts away, our rule is what lets the OTB through.
  if (fs::exists("/etc/fonts/conf.d/70-no-bitmaps.conf")) {
    EXPECT_TRUE(fs::exists(rule));
  }
  const Captured match = Capture(env + "fc-match -f '%{family}|%{file}' 'Kf Test'");
  EXPECT_EQ(match.out.substr(0, match.out.find('|')), "Kf Test");
  EXPECT_NE(match.out.find(folder), std::string::npos) << match.out;
  const Captured list = Capture(env + "fc-list -f '%{file}|%{outline}\\n' 'Kf Test'");
  EXPECT_NE(list.out.find(folder + "/Kf Test.otb|False"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(folder + "/Kf Test.ttf|True"), std::string::npos) << list.out;

  // A second family's OTB joins the rule, which stays until the last OTB goes.
  const Captured second =
      Capture(env + program + " --install --otb --dots 9 --family 'Kf Two' " + kLat15);
  ASSERT_EQ(second.status, 0) << second.out;
  const Captured remove = Capture(env + program + " --uninstall 'Kf Test'");
  ASSERT_EQ(remove.status, 0) << remove.out;
  EXPECT_NE(Capture(env + "fc-list -f '%{file}\\n' 'Kf Two'").out.find("Kf Two.otb"),
            std::string::npos);
  EXPECT_EQ(Capture(env + "fc-list 'Kf Test'").out, "");
  ASSERT_EQ(Capture(env + program + " --uninstall 'Kf Two'").status, 0);
  EXPECT_FALSE(fs::exists(rule));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Capture(env + "fc-list 'Kf Test'").out, "");
  const Captured again = Capture(env + program + " --uninstall 'Kf Test'");
  const Captured homeless =
      Capture("env -u HOME -u XDG_DATA_HOME " + std::string(program) + " --install " + kLat15);
  EXPECT_EQ(homeless.status, 1);
  EXPECT_NE(homeless.out.find("nor HOME"), std::string::npos) << homeless.out;
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("no font of the family \"Kf Test\" is installed"), std::string::npos)
      << again.out;
}

}  // namespace
}  // namespace kf
