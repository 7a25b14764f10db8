// Our fonts against the programs that already read and write these formats: the console
// fonts Debian ships, kbd's psfxtable, X11's bdftopcf and pcf2bdf, console-setup's bdf2psf.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "fonts/font_formats.h"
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

constexpr const char* kConsoleFonts = "/usr/share/consolefonts";
constexpr const char* kX11MiscFonts = "/usr/share/fonts/X11/misc";

int Shell(const std::string& command) { return std::system((command + " 2>&1").c_str()); }

// A file's bytes, through gzip when it is gzip.
std::string ReadMaybeGzipped(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  std::string bytes;
  char chunk[65536];
  for (int got; file != nullptr && (got = gzread(file, chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(got));
  if (file != nullptr) gzclose(file);
  return bytes;
}

Font ReadFont(const std::string& path, fonts::FontFormat format, fonts::FontError& error) {
  Font font;
  error = fonts::ReadFontFile(path, format, font);
  return font;
}

// psfxtable's table: glyph number -> the code points listed for it, as "U+xxxx" words.
std::map<int, std::vector<std::string>> ReadTable(const std::string& path) {
  std::map<int, std::vector<std::string>> table;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string glyph;
    std::string point;
    words >> glyph;
    auto& points = table[std::stoi(glyph, nullptr, 16)];
    while (words >> point) points.push_back(point);
  }
  return table;
}

std::string UPlus(char32_t point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04x", static_cast<unsigned>(point));
  return text;
}

TEST(ConsoleFonts, Every8x16Psf1FontConvertsToItsGlyphBytesAndSavesBackUnchanged) {
  if (!fs::is_directory(kConsoleFonts)) GTEST_SKIP() << "console-setup-linux is not installed";
  TempDir dir;
  int fonts = 0;
  int dual = 0;
  for (const auto& entry : fs::directory_iterator(kConsoleFonts)) {
    const std::string path = entry.path().string();
    const std::string psf = ReadMaybeGzipped(path);
    if (psf.size() < 4 || psf[0] != '\x36' || psf[1] != '\x04' || psf[3] != 16) continue;
    const int glyphs = (psf[2] & 1) != 0 ? 512 : 256;
    ++fonts;
    dual += glyphs == 512;
    for (int half = 0; half * 256 < glyphs; ++half) {
      const test::ToolRun run =
          RunConvert({"--half", std::to_string(half), path, dir.File("out.fnt")});
      ASSERT_EQ(run.status, 0) << path << ": " << run.err;
      EXPECT_EQ(ReadBytes(dir.File("out.fnt")), psf.substr(4 + half * 4096, 4096))
          << path << " half " << half;
    }
    fonts::FontError error;
    const Font font = ReadFont(path, fonts::FontFormat::kPsf, error);
    std::vector<std::uint8_t> saved;
    ASSERT_FALSE(fonts::EncodeLikeSource(font, saved)) << path;
    EXPECT_EQ(test::AsString(saved), psf) << path;
  }
  std::cout << "checked " << fonts << " 8x16 PSF1 console fonts, " << dual << " of 512 glyphs\n";
  EXPECT_GT(fonts, 0);
  EXPECT_GT(dual, 0);
}

TEST(Psfxtable, ReadsOurPsfFontsAndTheirCodePage437Tables) {
  REQUIRE_PROGRAM("psfxtable");
  TempDir dir;
  const std::string raw = dir.Write("font.fnt", test::RandomBytes(4096, 5));
  const struct {
    std::vector<std::string> args;
    const char* name;
    int glyphs;
  } cases[] = {
      {{raw, dir.File("a.psf")}, "a.psf", 256},
      {{"--to", "psf2", raw, dir.File("b.psf")}, "b.psf", 256},
      {{"--dual", raw, raw, dir.File("c.psf")}, "c.psf", 512},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RunConvert(c.args).status, 0) << c.name;
    ASSERT_EQ(Shell("psfxtable -i " + dir.File(c.name) + " -ot " + dir.File("table.txt")), 0)
        << c.name;
    const auto table = ReadTable(dir.File("table.txt"));
    for (int g = 0; g < 256; ++g) {
      ASSERT_EQ(table.count(g), 1u) << c.name << " glyph " << g;
      EXPECT_EQ(table.at(g), std::vector<std::string>{UPlus(Cp437FontLabel(g))})
          << c.name << " glyph " << g;
    }
    for (int g = 256; g < c.glyphs; ++g) {
      const auto found = table.find(g);
      EXPECT_TRUE(found == table.end() || found->second.empty()) << c.name << " glyph " << g;
    }
  }
}

TEST(Bdf, BdftopcfAndBdf2psfAcceptOurBdfAndKeepItsGlyphs) {
  REQUIRE_PROGRAM("bdftopcf");
  REQUIRE_PROGRAM("bdf2psf");
  REQUIRE_PROGRAM("psfxtable");
  TempDir dir;
  const std::string glyphs = test::RandomBytes(4096, 6);
  const std::string raw = dir.Write("font.fnt", glyphs);
  ASSERT_EQ(RunConvert({raw, dir.File("font.bdf")}).status, 0);

  ASSERT_EQ(Shell("bdftopcf -o " + dir.File("font.pcf") + " " + dir.File("font.bdf")), 0);
  const test::ToolRun fromPcf = RunConvert({dir.File("font.pcf"), dir.File("pcf.fnt")});
  ASSERT_EQ(fromPcf.status, 0) << fromPcf.err;
  EXPECT_EQ(ReadBytes(dir.File("pcf.fnt")), glyphs);

  // bdf2psf places glyphs where it likes; its table says which code point each one is. Its
  // standard equivalents would merge the double-line boxes into the single ones, so none.
  std::string set;
  for (int c = 1; c < 256; ++c) set += UPlus(Cp437FontLabel(c)) + "\n";
  dir.Write("cp437.set", set);
  dir.Write("none.equivalents", "");
  ASSERT_EQ(Shell("bdf2psf --fb " + dir.File("font.bdf") + " " + dir.File("none.equivalents") +
                  " " + dir.File("cp437.set") + " 256 " + dir.File("bdf2psf.psf")),
            0);
  ASSERT_EQ(Shell("psfxtable -i " + dir.File("bdf2psf.psf") + " -ot " + dir.File("t.txt")), 0);
  fonts::FontError error;
  const Font theirs = ReadFont(dir.File("bdf2psf.psf"), fonts::FontFormat::kPsf, error);
  ASSERT_FALSE(error) << error.what;
  ASSERT_EQ(theirs.height, 16);
  std::map<int, int> placed;  // our code -> their glyph
  for (const auto& [glyph, points] : ReadTable(dir.File("t.txt"))) {
    if (points.empty()) continue;
    const auto code =
        Cp437CodeForFontLabel(static_cast<char32_t>(std::stoul(points[0].substr(2), nullptr, 16)));
    if (code && *code > 0) placed.emplace(*code, glyph);
  }
  EXPECT_EQ(placed.size(), 255u);
  for (const auto& [code, glyph] : placed)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(theirs.Glyph(glyph)), 16),
              glyphs.substr(code * 16, 16))
        << "code " << code;
}

// What psfgettable says of each glyph: its characters (sequences left out), one set a glyph.
std::multiset<std::set<std::string>> GlyphCharacters(const std::string& psf, const TempDir& dir) {
  const std::string table = dir.File("table.txt");
  std::multiset<std::set<std::string>> glyphs;
  if (Shell("psfgettable " + psf + " " + table + " >/dev/null") != 0) return glyphs;
  std::istringstream lines(ReadBytes(table));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;  // the glyph's number
    std::set<std::string> points;
    while (words >> word)
      if (word.find(',') == std::string::npos) points.insert(word);
    if (!points.empty()) glyphs.insert(points);
  }
  return glyphs;
}

// The points of a BDF's ENCODING lines, as psfgettable writes them.
std::set<std::string> BdfEncodings(const std::string& bdf) {
  std::set<std::string> points;
  std::istringstream lines(bdf);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ENCODING ", 0) != 0 || line == "ENCODING -1") continue;
    char point[16];
    std::snprintf(point, sizeof point, "U+%04lx", std::stol(line.substr(9)));
    points.insert(point);
  }
  return points;
}

TEST(ConsoleFonts, EveryGlyphKeepsTheCharactersOfItsTableThroughBdfAndBack) {
  REQUIRE_PROGRAM("psfgettable");
  TempDir dir;
  int checked = 0;
  for (const char* folder : {kConsoleFonts, "/usr/share/kbd/consolefonts"}) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string path = entry.path().string();
      if (path.find(".psf") == std::string::npos) continue;
      const std::string psf = dir.File("font.psf");
      ASSERT_EQ(Shell("zcat -f " + path + " >" + psf), 0) << path;
      const auto original = GlyphCharacters(psf, dir);
      if (original.empty()) continue;  // no table
      const test::ToolRun toBdf = RunConvert({psf, dir.File("font.bdf")});
      if (toBdf.status != 0) {
        // Fonts wider than 8 pixels or taller than 16 rows are refused in so many words.
        EXPECT_TRUE(toBdf.err.find("wide") != std::string::npos ||
                    toBdf.err.find("tall") != std::string::npos)
            << toBdf.err;
        continue;
      }
      std::set<std::string> tablePoints;
      for (const auto& glyph : original) tablePoints.insert(glyph.begin(), glyph.end());
      EXPECT_EQ(BdfEncodings(ReadBytes(dir.File("font.bdf"))), tablePoints) << path;
      ASSERT_EQ(RunConvert({dir.File("font.bdf"), dir.File("again.psf")}).status, 0) << path;
      ++checked;
      EXPECT_EQ(GlyphCharacters(dir.File("again.psf"), dir), original) << path;
    }
  }
  std::cout << "checked " << checked << " console fonts with Unicode tables\n";
  if (checked == 0) GTEST_SKIP() << "no console fonts with Unicode tables are installed";
}

TEST(CodePages, Cp850FromTerminusGivesBdf2psfsGlyphsAndItsTable) {
  for (const char* program : {"pcf2bdf", "bdf2psf", "psfgettable", "iconv"})
    REQUIRE_PROGRAM(program);
  const std::string terminus = std::string(kX11MiscFonts) + "/ter-u16n_unicode.pcf.gz";
  if (!fs::exists(terminus)) GTEST_SKIP() << "xfonts-terminus is not installed";
  TempDir dir;
  ASSERT_EQ(Shell("pcf2bdf -o " + dir.File("ter.bdf") + " " + terminus), 0);
  // CP850's 256 characters, as iconv gives them, one a line as bdf2psf's set files have them.
  std::string codes;
  for (int c = 0; c < 256; ++c) codes += static_cast<char>(c);
  dir.Write("codes", codes);
  ASSERT_EQ(Shell("iconv -f CP850 -t UTF-32LE " + dir.File("codes") + " >" + dir.File("utf32")), 0);
  const std::string utf32 = ReadBytes(dir.File("utf32"));
  ASSERT_EQ(utf32.size(), 256u * 4);
  std::vector<char32_t> points;
  std::string set;
  for (std::size_t at = 0; at < utf32.size(); at += 4) {
    char32_t point = 0;
    for (int b = 3; b >= 0; --b) point = point << 8 | static_cast<unsigned char>(utf32[at + b]);
    points.push_back(point);
    char line[16];
    std::snprintf(line, sizeof line, "U+%04X\n", static_cast<unsigned>(point));
    set += line;
  }
  dir.Write("cp850.set", set);
  dir.Write("none.equivalents", "");  // each character its own glyph, as ours are
  ASSERT_EQ(Shell("bdf2psf " + dir.File("ter.bdf") + " " + dir.File("none.equivalents") + " " +
                  dir.File("cp850.set") + " 256 " + dir.File("theirs.psf") + " >/dev/null"),
            0);
  ASSERT_EQ(RunConvert({"--codepage", "CP850", dir.File("ter.bdf"), dir.File("ours.psf")}).status,
            0);
  fonts::FontError error;
  const Font ours = ReadFont(dir.File("ours.psf"), fonts::FontFormat::kPsf, error);
  const Font theirs = ReadFont(dir.File("theirs.psf"), fonts::FontFormat::kPsf, error);
  ASSERT_FALSE(error) << error.what;
  std::map<char32_t, int> theirGlyph;
  for (int g = 0; g < theirs.glyphCount; ++g)
    for (const char32_t point : theirs.unicode[static_cast<std::size_t>(g)].points)
      theirGlyph.emplace(point, g);
  // The control codes are left out: iconv names them controls, a console font draws pictures.
  int compared = 0;
  for (int c = 0x20; c < 256; ++c) {
    if (c == 0x7F) continue;
    const auto found = theirGlyph.find(points[static_cast<std::size_t>(c)]);
    ASSERT_NE(found, theirGlyph.end()) << "code " << c;
    EXPECT_EQ(std::memcmp(ours.Glyph(c), theirs.Glyph(found->second), 16), 0) << "code " << c;
    ++compared;
  }
  EXPECT_EQ(compared, 223);
  // psfgettable prints CP850's mapping: code c with its character alone.
  ASSERT_EQ(Shell("psfgettable " + dir.File("ours.psf") + " " + dir.File("table") + " >/dev/null"),
            0);
  std::istringstream table(ReadBytes(dir.File("table")));
  int listed = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    const int code = std::stoi(line.substr(0, line.find('\t')), nullptr, 16);
    if (code < 0x20 || code == 0x7F) continue;
    char expected[16];
    std::snprintf(expected, sizeof expected, "U+%04x",
                  static_cast<unsigned>(points[static_cast<std::size_t>(code)]));
    EXPECT_EQ(line.substr(line.find('\t') + 1), expected) << line;
    ++listed;
  }
  EXPECT_EQ(listed, 223);
}

TEST(Pcf, InstalledX11FontsGiveTheGlyphsOfPcf2bdfsBdf) {
  REQUIRE_PROGRAM("pcf2bdf");
  if (!fs::is_directory(kX11MiscFonts)) GTEST_SKIP() << "xfonts-base is not installed";
  constexpr std::uintmax_t kLargestChecked = 200 * 1024;  // leaves out the big CJK fonts
  TempDir dir;
  int read = 0;
  int refused = 0;
  for (const auto& entry : fs::directory_iterator(kX11MiscFonts)) {
    const std::string path = entry.path().string();
    if (path.find(".pcf") == std::string::npos || entry.file_size() > kLargestChecked) continue;
    ASSERT_EQ(Shell("pcf2bdf -o " + dir.File("font.bdf") + " " + path), 0) << path;
    fonts::FontError pcfError;
    fonts::FontError bdfError;
    const Font pcf = ReadFont(path, fonts::FontFormat::kPcf, pcfError);
    const Font bdf = ReadFont(dir.File("font.bdf"), fonts::FontFormat::kBdf, bdfError);
    ASSERT_EQ(pcfError.what, bdfError.what) << path;
    if (pcfError) {
      ++refused;
      continue;
    }
    ++read;
    EXPECT_EQ(pcf.height, bdf.height) << path;
    EXPECT_EQ(pcf.rows, bdf.rows) << path;
    EXPECT_EQ(pcf.blankCodes, bdf.blankCodes) << path;
  }
  std::cout << "compared " << read << " PCF fonts with pcf2bdf's BDF; " << refused
            << " refused by both\n";
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace kf
