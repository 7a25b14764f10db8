// kfconvert as a user runs it: files in, files out, one line on stderr when something is wrong.
#include "tools/convert/kfconvert.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>

#include "platform/common/kfont_version.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_dir.h"

namespace kf {
namespace {

using test::ReadBytes;
using test::RunConvert;
using test::TempDir;

TEST(Kfconvert, RoundTripsThroughEveryWritableFormatAreByteIdentical) {
  TempDir dir;
  const std::string font = test::RandomBytes(kFontFileBytes, 1);
  const std::string raw = dir.Write("font.fnt", font);
  const struct {
    const char* name;
    std::vector<std::string> options;
  } cases[] = {
      {"a.f16", {}},    {"a.psf", {}},  {"a.psfu", {"--to", "psf2"}},
      {"a.psf.gz", {}}, {"a.bdf", {}},  {"a.bdf.gz", {}},
      {"a.png", {}},    {"a.yaff", {}}, {"a.out", {"--to", "yaff"}},
      {"a.gz", {}},
  };
  for (const auto& c : cases) {
    const std::string middle = dir.File(c.name);
    std::vector<std::string> there = c.options;
    there.insert(there.end(), {raw, middle});
    const test::ToolRun out = RunConvert(there);
    ASSERT_EQ(out.status, 0) << c.name << ": " << out.err;
    std::vector<std::string> back;
    if (!c.options.empty() && c.options[1] == "yaff") back = {"--from", "yaff"};
    back.insert(back.end(), {middle, dir.File("back.fnt")});
    const test::ToolRun in = RunConvert(back);
    ASSERT_EQ(in.status, 0) << c.name << ": " << in.err;
    EXPECT_EQ(in.err, "") << c.name;
    EXPECT_EQ(ReadBytes(dir.File("back.fnt")), font) << c.name;
  }
  // The names that end in .gz really are gzip.
  EXPECT_EQ(ReadBytes(dir.File("a.psf.gz")).substr(0, 2), "\x1F\x8B");
}

TEST(Kfconvert, DualMakesA512GlyphPsfWithTheTableOnTheLowerHalf) {
  TempDir dir;
  const std::string lower = test::RandomBytes(4096, 2);
  const std::string upper = test::RandomBytes(4096, 3);
  const test::ToolRun run = RunConvert({"--dual", dir.Write("rom.fnt", lower),
                                        dir.Write("block1.fnt", upper), dir.File("dual.psf")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string psf = ReadBytes(dir.File("dual.psf"));
  ASSERT_EQ(psf.size(), 4 + 8192 + 256 * 4 + 256 * 2u);
  EXPECT_EQ(psf.substr(0, 4), std::string("\x36\x04\x03\x10", 4));
  EXPECT_EQ(psf.substr(4, 4096), lower);
  EXPECT_EQ(psf.substr(4 + 4096, 4096), upper);
  EXPECT_EQ(psf.substr(4 + 8192 + 4, 4), std::string("\x3A\x26\xFF\xFF", 4));  // 01h U+263A
  EXPECT_EQ(psf.substr(psf.size() - 4), std::string("\xFF\xFF\xFF\xFF", 4));

  for (const char* half : {"0", "1"}) {
    ASSERT_EQ(RunConvert({"--half", half, dir.File("dual.psf"), dir.File("half.fnt")}).status, 0);
    EXPECT_EQ(ReadBytes(dir.File("half.fnt")), half[0] == '0' ? lower : upper) << half;
  }
  EXPECT_EQ(RunConvert({"--dual", "--to", "psf2", dir.File("rom.fnt"), dir.File("block1.fnt"),
                        dir.File("dual.psf2")})
                .status,
            0);
  EXPECT_EQ(ReadBytes(dir.File("dual.psf2")).substr(32, 8192), lower + upper);
}

TEST(Kfconvert, CharactersABdfLacksAreLeftBlankAndListedOnOneLine) {
  TempDir dir;
  const std::string font = test::RandomBytes(4096, 8);
  ASSERT_EQ(RunConvert({dir.Write("in.fnt", font), dir.File("full.bdf")}).status, 0);
  std::string bdf = ReadBytes(dir.File("full.bdf"));
  for (const char* name : {"STARTCHAR uni0041\n", "STARTCHAR uni2500\n"}) {
    const std::size_t start = bdf.find(name);
    bdf.erase(start, bdf.find("ENDCHAR\n", start) + 8 - start);
  }
  const std::string lacking = dir.Write("lacking.bdf", bdf);
  const test::ToolRun run = RunConvert({lacking, dir.File("out.fnt")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "kfconvert: " + lacking +
                         ": left blank (not in the font, or wider than 8 pixels): 0x41 0xc4\n");
  std::string expected = font;
  expected.replace(0x41 * 16, 16, 16, '\0');
  expected.replace(0xC4 * 16, 16, 16, '\0');
  EXPECT_EQ(ReadBytes(dir.File("out.fnt")), expected);
}

std::string Gzipped(const std::string& bytes) {
  std::string out(compressBound(static_cast<uLong>(bytes.size())) + 64, '\0');
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(Kfconvert, BrokenInputEndsWithOneLineAndLeavesTheOutputAsItWas) {
  TempDir dir;
  const std::string psf2Huge = std::string("\x72\xB5\x4A\x86\0\0\0\0\x20\0\0\0\0\0\0\0", 16) +
                               std::string("\0\0\0\x80\x10\0\0\0\x10\0\0\0\x08\0\0\0", 16) +
                               std::string(4096, '\0');
  const std::string font = std::string(4096, 'x');
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    const char* says;
  } cases[] = {
      {"empty.fnt", "", {}, "empty"},
      {"short.fnt", std::string(4095, '\0'), {}, "4095 bytes"},
      {"tall.fnt", std::string(256 * 18, '\0'), {}, "18 rows tall"},
      {"huge.psf", psf2Huge, {}, "claims 2147483648 glyphs"},
      {"cut.psf", std::string("\x36\x04\x00\x10", 4) + std::string(100, '\0'), {}, "truncated"},
      {"cut.psf.gz", Gzipped(font).substr(0, 30), {}, "cut short"},
      {"bad.bdf", "STARTFONT 2.1\nnonsense\n", {}, "not a BDF font"},
      {"bad.pcf",
       "\x01"
       "fcp not really",
       {},
       "not a PCF font"},
      {"bad.png", "\x89PNG\r\n\x1a\n broken", {}, "PNG"},
      {"bad.yaff", "name: nothing\n", {}, "no glyphs"},
      {"one.fnt", font, {"--half", "1"}, "--half 1 needs 512"},
  };
  const std::string output = dir.Write("out.fnt", "the user's file");
  for (const auto& c : cases) {
    const std::string input = dir.Write(c.name, c.bytes);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {input, output});
    const test::ToolRun run = RunConvert(args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(test::LineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("kfconvert: " + input + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(output), "the user's file") << c.name;
  }
  const test::ToolRun missing = RunConvert({dir.File("nowhere.psf"), output});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nowhere.psf: cannot open it"), std::string::npos) << missing.err;
  // No temporary file is left beside the output.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    files += entry.path().filename().string().find("kfconvert") != std::string::npos;
  EXPECT_EQ(files, 0);
}

TEST(Kfconvert, AnOutputThatCannotBeWrittenIsReportedAndNothingIsLeftBehind) {
  TempDir dir;
  const std::string input = dir.Write("in.fnt", std::string(4096, '\0'));
  const test::ToolRun intoNowhere = RunConvert({input, dir.File("no/such/dir/out.fnt")});
  EXPECT_EQ(intoNowhere.status, 1);
  EXPECT_EQ(test::LineCount(intoNowhere.err), 1);
  EXPECT_NE(intoNowhere.err.find("out.fnt: path not found"), std::string::npos) << intoNowhere.err;
  const test::ToolRun pcf = RunConvert({input, dir.File("out.pcf")});
  EXPECT_EQ(pcf.status, 1);
  EXPECT_NE(pcf.err.find("read only"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.pcf")));
}

TEST(Kfconvert, ADeviceGetsTheBytesAndIsNotReplaced) {
  TempDir dir;
  const std::string input = dir.Write("in.fnt", std::string(4096, '\0'));
  ASSERT_EQ(RunConvert({input, "/dev/null"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(Kfconvert, ReplacingAnOutputKeepsItsPermissions) {
  TempDir dir;
  const std::string input = dir.Write("in.fnt", test::RandomBytes(4096, 4));
  const std::string output = dir.Write("out.fnt", "old", 0640);
  ASSERT_EQ(RunConvert({input, output}).status, 0);
  EXPECT_EQ(ReadBytes(output), ReadBytes(input));
  EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

TEST(Kfconvert, CommandLine) {
  const test::ToolRun version = RunConvert({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("kfconvert ") + kKfontVersion + "\n");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } usage[] = {
      {{}, "usage:"},
      {{"one.fnt"}, "usage:"},
      {{"--to", "gif", "a", "b"}, "unknown format \"gif\""},
      {{"--half", "2", "a", "b"}, "--half takes 0"},
      {{"--bogus", "a", "b"}, "unknown option --bogus"},
      {{"--dual", "a", "b"}, "usage:"},
      {{"--to"}, "--to needs a value"},
      // Refused before anything is read: the input does not exist.
      {{"--codepage", "CP-NONE", "nowhere.bdf", "b"}, "--codepage: iconv knows no code page"},
  };
  for (const auto& c : usage) {
    const test::ToolRun run = RunConvert(c.args);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_NE(RunConvert({"--dual", "--to", "bdf", "a", "b", "c"}).err.find("a dual font is a PSF"),
            std::string::npos);
  // After "--" a name may start with a dash.
  const test::ToolRun dashed = RunConvert({"--", "-no-such.fnt", "-out.fnt"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_NE(dashed.err.find("-no-such.fnt: cannot open it"), std::string::npos) << dashed.err;
}

TEST(Kfconvert, WritersKeepTheFontsOwnHeightAndOnlyTheRawFileTakesTheCell) {
  TempDir dir;
  const std::string eightRows = test::RandomBytes(256 * 8, 3);
  const std::string raw = dir.Write("short.fnt", eightRows);
  for (const char* name : {"a.psf", "a.bdf", "a.yaff", "a.png"}) {
    ASSERT_EQ(RunConvert({raw, dir.File(name)}).status, 0) << name;
    ASSERT_EQ(RunConvert({dir.File(name), dir.File("back.fnt")}).status, 0) << name;
    // Back in the 16-row cell: four blank rows, the eight, four blank.
    const std::string back = ReadBytes(dir.File("back.fnt"));
    ASSERT_EQ(back.size(), 4096u) << name;
    for (int code : {0, 0x41, 0xFF})
      EXPECT_EQ(back.substr(code * 16 + 4, 8), eightRows.substr(code * 8, 8)) << name;
  }
  EXPECT_EQ(ReadBytes(dir.File("a.psf"))[3], 8);  // a PSF1's bytes per glyph
}

TEST(Kfconvert, AGzipFileOfSeveralMembersIsReadWhole) {
  TempDir dir;
  const std::string font = test::RandomBytes(4096, 9);
  const std::string whole = dir.Write("whole.fnt", font);
  dir.Write("first", font.substr(0, 1000));
  dir.Write("rest", font.substr(1000));
  ASSERT_EQ(std::system(("gzip -c " + dir.File("first") + " >" + dir.File("two.fnt.gz") +
                         " && gzip -c " + dir.File("rest") + " >>" + dir.File("two.fnt.gz"))
                            .c_str()),
            0);
  ASSERT_EQ(RunConvert({dir.File("two.fnt.gz"), dir.File("out.fnt")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.File("out.fnt")), font);
  std::string trailing = ReadBytes(dir.File("two.fnt.gz")) + "junk";
  const std::string bad = dir.Write("bad.fnt.gz", trailing);
  const test::ToolRun refused = RunConvert({bad, dir.File("out.fnt")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(bad + ": it has bytes after its gzip data"), std::string::npos)
      << refused.err;
}

// The program itself, as the shell runs it (ctest gives its path).
TEST(Kfconvert, TheProgramExitsWithTheStatusAndWritesTheFile) {
  const char* program = std::getenv("KF_KFCONVERT");
  if (program == nullptr) GTEST_SKIP() << "KF_KFCONVERT names the kfconvert binary under ctest";
  TempDir dir;
  const std::string input = dir.Write("in.fnt", test::RandomBytes(4096, 9));
  const std::string run = std::string(program) + " " + input + " " + dir.File("out.psf.gz");
  EXPECT_EQ(std::system(run.c_str()), 0);
  EXPECT_EQ(ReadBytes(dir.File("out.psf.gz")).substr(0, 2), "\x1F\x8B");
  const std::string broken = std::string(program) + " " + dir.Write("bad.psf", "\x36\x04") + " " +
                             dir.File("out.psf.gz") + " 2>" + dir.File("err.txt");
  const int status = std::system(broken.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(ReadBytes(dir.File("err.txt")),
            "kfconvert: " + dir.File("bad.psf") + ": the PSF1 header is cut short\n");
}

}  // namespace
}  // namespace kf
