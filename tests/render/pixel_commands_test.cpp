// kfscreen png and the argument checks of kfscreen window, run in-process on a fresh adapter.
#include "kfscreen/pixel_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/render/pixel_expect.h"
#include "tests/render/png_reader.h"
#include "tests/render/sixel_decode.h"
#include "tests/support/temp_dir.h"

namespace kf {
namespace {

class PixelCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitialiseAdapterState(*state_, AdapterKind::kVga);
    // A solid glyph, yellow on blue, blinking, with the cursor on it.
    for (std::size_t line = 0; line < kGlyphSlotBytes; ++line)
      adapter_.SetPlane2('#' * kGlyphSlotBytes + line, 0xFF);
    adapter_.PutCell(0, 0, '#', 0x9E);
    adapter_.SetCursorPosition(0, 0);
  }
  int Run(ScreenCommand command, std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    ScreenCommandContext context{adapter_, args, out_, err_};
    return command(context);
  }
  Frame Read(const std::string& path) {
    Frame frame;
    std::string error;
    EXPECT_TRUE(ReadPng(path, frame, error)) << error;
    return frame;
  }

  test::TempDir temp_{"kf-pixel"};
  const std::string dir_ = temp_.String();
  std::unique_ptr<AdapterState> state_ = std::make_unique<AdapterState>();
  Adapter adapter_{*state_};
  std::ostringstream out_, err_;
};

TEST_F(PixelCommandsTest, PngHoldsTheScreenInEachPhaseAndScale) {
  const std::string file = dir_ + "/shot.png";
  int cursorStart = 0, cursorEnd = 0;
  ASSERT_TRUE(adapter_.VisibleCursorLines(cursorStart, cursorEnd));
  struct Case {
    std::vector<std::string> options;
    int scale;
    Rgb glyph;
    bool cursor;
  } cases[] = {
      {{}, 1, kYellow, true},
      {{"--blink-off"}, 1, kBlue, true},
      {{"--cursor-off", "--scale", "2"}, 2, kYellow, false},
      {{"--blink-off", "--cursor-off"}, 1, kBlue, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.begin(), file);
    SCOPED_TRACE(testing::Message() << "arguments " << testing::PrintToString(args));
    ASSERT_EQ(Run(PngCommand, args), 0) << err_.str();
    const Frame frame = Read(file);
    ASSERT_EQ(frame.width, 720 * c.scale);
    ASSERT_EQ(frame.height, 400 * c.scale);
    const int s = c.scale, cursorLine = cursorStart * s;
    EXPECT_EQ(frame.At(0, 0), c.glyph);
    EXPECT_EQ(frame.At(8 * s, 0), kBlue) << "9th dot of a code that is no line graphic";
    EXPECT_EQ(frame.At(0, cursorLine), c.cursor ? kYellow : c.glyph);
    EXPECT_EQ(frame.At(8 * s, cursorLine), c.cursor ? kYellow : kBlue)
        << "the cursor covers the 9th dot";
    EXPECT_EQ(frame.At(9 * s, 0), kBlack);
  }
}

TEST_F(PixelCommandsTest, PngRefusesBadArgumentsWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "usage: kfscreen png FILE"},
      {{"--blink-off"}, "usage: kfscreen png FILE"},
      {{"a.png", "b.png"}, "one FILE only"},
      {{"a.png", "--scale"}, "--scale takes a whole number from 1 to 4"},
      {{"a.png", "--scale", "5"}, "--scale takes"},
      {{"a.png", "--scale", "x"}, "--scale takes"},
      {{"a.png", "--blink"}, "unknown option --blink"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(PngCommand, c.args), 2) << testing::PrintToString(c.args);
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(std::filesystem::exists("a.png"));
}

TEST_F(PixelCommandsTest, PngReportsAFileItCannotWrite) {
  const std::string file = dir_ + "/no/such/dir/shot.png";
  EXPECT_EQ(Run(PngCommand, {file}), 1);
  EXPECT_NE(err_.str().find("kfscreen png: cannot write " + file + ": "), std::string::npos)
      << err_.str();
  EXPECT_EQ(Run(PngCommand, {dir_}), 1) << "a directory";
}

TEST_F(PixelCommandsTest, WindowRefusesBadArgumentsBeforeOpeningAnything) {
  const std::vector<std::string> bad[] = {
      {"--timeout"}, {"--timeout", "0"}, {"--timeout", "-1"}, {"extra"}};
  for (const auto& args : bad) {
    EXPECT_EQ(Run(WindowCommand, args), 2) << testing::PrintToString(args);
    EXPECT_NE(err_.str().find("kfscreen window: "), std::string::npos);
  }
}

}  // namespace
}  // namespace kf

namespace kf {
namespace {

TEST_F(PixelCommandsTest, ShowSixelIsThePngsPictureAsLibsixelDecodesIt) {
  if (!HaveSixelDecoder()) GTEST_SKIP() << "no sixel2png (Debian's libsixel-bin)";
  adapter_.PutCell(1, 2, 'A', 0x4F);  // white on red, and an 8x16 glyph from the ROM font
  struct Case {
    std::vector<std::string> options;
    BlinkPhase phase;
    int scale;
  } cases[] = {
      {{"--sixel"}, {}, 1},
      {{"--sixel", "--blink-off", "--cursor-off", "--scale", "2"}, {false, false}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    ASSERT_EQ(Run(TerminalPictureCommand, c.options), 0) << err_.str();
    const std::string sixel = out_.str();
    EXPECT_TRUE(sixel.starts_with("\x1bP")) << "a DCS";
    EXPECT_NE(sixel.find(c.scale == 1 ? "\"1;1;720;400" : "\"1;1;1440;800"), std::string::npos)
        << "raster attributes with the size";
    EXPECT_TRUE(sixel.ends_with("\x1b\\"));
    Frame decoded;
    std::string error;
    ASSERT_TRUE(DecodeSixel(sixel, dir_, decoded, error)) << error;
    EXPECT_EQ(FirstDifference(decoded, ScaleFrame(RenderScreen(adapter_, c.phase), c.scale)), "");
  }
}

TEST_F(PixelCommandsTest, ShowKittyIsThePngsPictureInQuietChunks) {
  // A screen of many glyphs and colours, so that the image takes several chunks.
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      adapter_.PutCell(row, col, static_cast<std::uint8_t>(row * 80 + col),
                       static_cast<std::uint8_t>(row * 7 + col));
  ASSERT_EQ(Run(TerminalPictureCommand, {"--kitty", "--scale", "2"}), 0) << err_.str();
  const std::string kitty = out_.str();
  std::string payload;
  std::size_t chunks = 0;
  for (std::size_t at = 0; at < kitty.size(); ++chunks) {
    ASSERT_EQ(kitty.compare(at, 3, "\x1b_G"), 0) << "an APC graphics command at " << at;
    const std::size_t end = kitty.find("\x1b\\", at), semicolon = kitty.find(';', at);
    ASSERT_LT(semicolon, end);
    const std::string keys = kitty.substr(at + 3, semicolon - at - 3);
    const bool last = end + 2 == kitty.size();
    if (chunks == 0)
      EXPECT_EQ(keys, last ? "a=T,f=100,q=2,m=0" : "a=T,f=100,q=2,m=1") << "a PNG, no reply";
    else
      EXPECT_EQ(keys, last ? "q=2,m=0" : "q=2,m=1");
    EXPECT_LE(end - semicolon - 1, 4096u);
    payload += kitty.substr(semicolon + 1, end - semicolon - 1);
    at = end + 2;
  }
  EXPECT_GT(chunks, 2u);
  std::string png;
  ASSERT_TRUE(DecodeBase64(payload, png));
  std::ofstream(dir_ + "/kitty.png", std::ios::binary) << png;
  EXPECT_EQ(FirstDifference(Read(dir_ + "/kitty.png"), ScaleFrame(RenderScreen(adapter_), 2)), "");
}

TEST_F(PixelCommandsTest, ShowSixelRefusesBadArgumentsWithAMessage) {
  const std::vector<std::string> bad[] = {{"--sixel", "--scale", "5"},
                                          {"--sixel", "shot.png"},
                                          {"--sixel", "--plain"},
                                          {"--sixel", "--kitty"}};
  for (const auto& args : bad) {
    EXPECT_EQ(Run(TerminalPictureCommand, args), 2) << testing::PrintToString(args);
    EXPECT_NE(err_.str().find("kfscreen show: "), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "") << "nothing half-written";
  }
}

}  // namespace
}  // namespace kf
