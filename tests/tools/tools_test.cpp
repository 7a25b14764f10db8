#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/scripted_machine.h"
#include "tests/support/temp_dir.h"
#include "tools/display/display_tools.h"
#include "tools/load/fontreset.h"
#include "tools/load/kfload.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr std::size_t kBlock1 = 0x4000;

std::string TestFont() {
  std::string font(kFontFileBytes, '\0');
  for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return font;
}

std::uint8_t GlyphByte(const Adapter& a, std::size_t block, int code, int line) {
  return a.Plane2(block + static_cast<std::size_t>(code) * 32 + static_cast<std::size_t>(line));
}

class Kfload : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = TestFont();
    fontPath_ = Write("set.fnt", font_);
    Fresh();
  }
  // A new machine whose block 1 is filled with a marker.
  void Fresh() {
    machine_ = std::make_unique<ScriptedMachine>();
    for (std::size_t i = 0; i < kGlyphCount * kGlyphSlotBytes; ++i)
      machine_->adapter().SetPlane2(kBlock1 + i, 0xA5);
  }
  std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    return temp_.Write(name, bytes, mode);
  }
  int Run(std::vector<std::string> args) { return sm().Run(KfloadMain, args, "kfload"); }
  ScriptedMachine& sm() { return *machine_; }
  bool PlaneAndModeUntouched(const AdapterState& before) {
    return std::memcmp(before.plane2, sm().state().plane2, kPlane2Size) == 0 &&
           before.charMapSelect == sm().state().charMapSelect;
  }
  test::TempDir temp_{"kf-tools"};
  std::string dir_ = temp_.String(), font_, fontPath_;
  std::unique_ptr<ScriptedMachine> machine_;
};

TEST_F(Kfload, LoadsTheFilesFirstGlyphsIntoTheNamedCodesWhateverTheFourthWord) {
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"-e"}, {"xyz"}}) {
    std::vector<std::string> args{fontPath_, "128", "64"};
    args.insert(args.end(), extra.begin(), extra.end());
    Fresh();
    ASSERT_EQ(Run(args), 0);
    const Adapter& a = sm().adapter();
    for (int code = 128; code < 192; ++code)
      for (int line = 0; line < kBytesPerGlyph; ++line)
        ASSERT_EQ(GlyphByte(a, kBlock1, code, line),
                  static_cast<std::uint8_t>(font_[(code - 128) * kBytesPerGlyph + line]));
    EXPECT_EQ(GlyphByte(a, kBlock1, 127, 0), 0xA5);
    EXPECT_EQ(GlyphByte(a, kBlock1, 192, 0), 0xA5);
    EXPECT_EQ(GlyphByte(a, kBlock1, 128, 16), 0xA5);  // the rest of each 32-byte slot stays
    EXPECT_EQ(a.State().charMapSelect, kBlockSpecifierDual);
    EXPECT_EQ(sm().RowText(1).substr(0, 10), std::string(10, ' '));  // writes nothing
  }
}

TEST_F(Kfload, NumbersAreCutToTheirLowEightBits) {
  ASSERT_EQ(Run({fontPath_, "321", "$1A"}), 0);
  EXPECT_EQ(GlyphByte(sm().adapter(), kBlock1, 65, 3), static_cast<std::uint8_t>(font_[3]));
  EXPECT_EQ(GlyphByte(sm().adapter(), kBlock1, 90, 0),
            static_cast<std::uint8_t>(font_[25 * kBytesPerGlyph]));
  EXPECT_EQ(GlyphByte(sm().adapter(), kBlock1, 91, 0), 0xA5);
}

TEST_F(Kfload, ALongerFileLoadsItsFirst4096Bytes) {
  const std::string path = Write("long.fnt", font_ + std::string(904, 'z'));
  ASSERT_EQ(Run({path, "0", "255"}), 0);
  EXPECT_EQ(GlyphByte(sm().adapter(), kBlock1, 254, 15),
            static_cast<std::uint8_t>(font_[254 * kBytesPerGlyph + 15]));
}

TEST_F(Kfload, WrongArgumentCountShowsTheUsageText) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{fontPath_, "1"}, {fontPath_, "1", "2", "-e", "5"}, {}}) {
    ScriptedMachine fresh;
    EXPECT_EQ(fresh.Run(KfloadMain, args), 0);
    EXPECT_EQ(fresh.RowText(1).substr(0, 15), "ZA-Zevo 1.00 - ");
    EXPECT_EQ(fresh.RowText(2), std::string(80, ' '));
    EXPECT_EQ(fresh.RowText(3).substr(0, 8), "Syntax: ");
    EXPECT_EQ(fresh.RowText(4).substr(0, 45), "  ZA-Zevo fontfile firstchar charcount [-e]  ");
    EXPECT_EQ(fresh.RowText(5), std::string(80, ' '));
    EXPECT_EQ(fresh.RowText(6).substr(0, 27), "  -e = EGA display adapter ");
    EXPECT_EQ(fresh.adapter().CursorRow(), 6);
    EXPECT_EQ(fresh.state().charMapSelect, 0);
  }
}

TEST_F(Kfload, AFileThatCannotBeOpenedGivesTheNotFoundLineAndTouchesNothing) {
  const std::string readOnly = Write("ro.fnt", font_, 0444);
  for (const std::string& name : {dir_ + "/none.fnt", readOnly, dir_, dir_ + "/no/such.fnt"}) {
    Fresh();
    const AdapterState before = sm().state();
    EXPECT_EQ(Run({name, "0", "255"}), 0);
    EXPECT_EQ(sm().RowText(1).substr(0, 19 + name.size() + 12),
              "ERROR: Font file \"" + name + "\" not found. ");
    EXPECT_TRUE(PlaneAndModeUntouched(before)) << name;
  }
}

TEST_F(Kfload, AShortFileEndsWithRunTimeError100BeforeTheAdapterIsTouched) {
  for (const std::string& bytes : {std::string(4095, 'x'), std::string()}) {
    Fresh();
    const std::string path = Write("short.fnt", bytes);
    const AdapterState before = sm().state();
    EXPECT_EQ(Run({path, "0", "255"}), 100);
    EXPECT_EQ(sm().host.console, "Runtime error 100 at read of font file " + path + ".\n");
    EXPECT_TRUE(PlaneAndModeUntouched(before));
  }
}

TEST_F(Kfload, ANameIsUsedWholeHoweverLong) {
  const std::string longName(120, 'n');
  const std::string path = Write(longName, font_);
  Write(longName.substr(0, 79 - dir_.size() - 1), "decoy");  // what a 79-character cut would open
  ASSERT_EQ(Run({path, "0", "1"}), 0);
  EXPECT_EQ(GlyphByte(sm().adapter(), kBlock1, 0, 1), static_cast<std::uint8_t>(font_[1]));
}

TEST(Fontreset, TurnsDualModeOffAndKeepsTheGlyphsWhateverTheArguments) {
  ScriptedMachine sm;
  const std::uint8_t glyph[16] = {1, 2, 3};
  LoadUserFont(sm.adapter(), 1, 16, 1, 'A', glyph, sizeof glyph);
  SetBlockSpecifier(sm.adapter(), kBlockSpecifierDual);
  sm.adapter().PutCell(0, 0, 'A', 0x1F);
  const AdapterState before = sm.state();
  EXPECT_EQ(sm.Run(FontresetMain, {"any", "words"}), 0);
  EXPECT_EQ(sm.state().charMapSelect, 0);
  EXPECT_EQ(sm.adapter().Plane2(0x4000 + 'A' * 32 + 2), 3);
  EXPECT_EQ(std::memcmp(before.text, sm.state().text, kTextMemorySize), 0);
  EXPECT_EQ(std::memcmp(before.bda, sm.state().bda, kBiosDataSize), 0);
  EXPECT_EQ(sm.Run(FontresetMain), 0);  // again: the same call, nothing shown
  EXPECT_EQ(sm.state().charMapSelect, 0);
}

struct TallCase {
  AdapterKind kind;
  const char* word;
  bool startTall;
  int rows, charHeight, cursorStart, cursorEnd;
  bool emulationOff;
};

class Tallmode : public ::testing::TestWithParam<TallCase> {};

TEST_P(Tallmode, SwitchesTheFontAndSetsTheNormalCursor) {
  const TallCase c = GetParam();
  ScriptedMachine sm(c.kind);
  if (c.startTall) sm.Run(TallmodeMain, {"ON"});
  EXPECT_EQ(sm.Run(TallmodeMain, {c.word}), 0);
  const Adapter& a = sm.adapter();
  EXPECT_EQ(a.TextRows(), c.rows);
  EXPECT_EQ(a.CharHeight(), c.charHeight);
  const std::uint16_t shape = a.Bda16(kBdaCursorShape);
  EXPECT_EQ(shape >> 8, c.cursorStart);
  EXPECT_EQ(shape & 0xFF, c.cursorEnd);
  EXPECT_EQ((a.Bda8(kBdaVideoControl) & kNoCursorEmulationBit) != 0, c.emulationOff);
  EXPECT_EQ(sm.RowText(1), std::string(80, ' '));  // writes nothing
}

INSTANTIATE_TEST_SUITE_P(
    Words, Tallmode,
    ::testing::Values(
        TallCase{AdapterKind::kVga, "ON", false, 50, 8, 5, 7, true},
        TallCase{AdapterKind::kVga, "on", false, 50, 8, 5, 7, true},
        TallCase{AdapterKind::kVga, "oN", false, 50, 8, 5, 7, true},
        TallCase{AdapterKind::kVga, "OFF", true, 25, 16, 6, 7, false},
        TallCase{AdapterKind::kVga, "oFf", true, 25, 16, 6, 7, false},
        TallCase{AdapterKind::kVga, "ON", true, 50, 8, 5, 7, true},
        TallCase{AdapterKind::kVga, "ONE", false, 25, 16, 6, 7, false},
        TallCase{AdapterKind::kVga, "0N", true, 50, 8, 5, 7, true},  // no switch; tall cursor
        TallCase{AdapterKind::kVga, "", false, 25, 16, 6, 7, false},
        TallCase{AdapterKind::kEga, "ON", false, 43, 8, 5, 7, true},
        TallCase{AdapterKind::kEga, "OFF", true, 25, 14, 6, 7, false},
        TallCase{AdapterKind::kEgaMono, "ON", false, 43, 8, 5, 7, true},  // mode 7: no step-5 shape
        TallCase{AdapterKind::kEgaMono, "OFF", true, 25, 14, 11, 12, false},
        TallCase{AdapterKind::kCga, "ON", false, 25, 8, 6, 7, false},
        TallCase{AdapterKind::kMcga, "ON", false, 25, 16, 6, 7, false},
        TallCase{AdapterKind::kMda, "ON", false, 25, 14, 11, 12, false},
        TallCase{AdapterKind::kLegacy, "ON", false, 25, 16, 6, 7, false}),
    [](const ::testing::TestParamInfo<TallCase>& param) {
      std::string name(TraitsOf(param.param.kind).name);
      name += std::string("_") + (param.param.startTall ? "tall_" : "") +
              (*param.param.word ? param.param.word : "none");
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name + "_" + std::to_string(param.index);
    });

TEST(Tallmode, OnACgaOnlyTheCursorChanges) {
  ScriptedMachine sm(AdapterKind::kCga);
  sm.adapter().SetCursorShape(0, 7);
  const AdapterState before = sm.state();
  sm.Run(TallmodeMain, {"ON"});
  EXPECT_EQ(std::memcmp(before.plane2, sm.state().plane2, kPlane2Size), 0);
  EXPECT_EQ(sm.state().charHeight, before.charHeight);
  EXPECT_EQ(sm.adapter().Bda16(kBdaCursorShape), 0x0607);
}

struct ReportCase {
  AdapterKind kind;
  bool tall;
  const char* lines;
  const char* check;
};

TEST(DisplayReports, LinecountAndAdaptercheckForEveryKind) {
  const ReportCase cases[] = {
      {AdapterKind::kVga, false, "25", "Video adaptor OK."},
      {AdapterKind::kVga, true, "50", "Video adaptor OK."},
      {AdapterKind::kEga, true, "43", "Video adaptor OK."},
      {AdapterKind::kEgaMono, false, "25", "Video adaptor OK."},
      {AdapterKind::kMcga, false, "25", "Video adaptor not compatible."},
      {AdapterKind::kCga, false, "25", "Video adaptor not compatible."},
      {AdapterKind::kMda, false, "25", "Video adaptor not compatible."},
      // Answers neither query: 25 whatever the BIOS byte holds, and not compatible.
      {AdapterKind::kLegacy, true, "25", "Video adaptor not compatible."},
  };
  for (const ReportCase& c : cases) {
    ScriptedMachine sm(c.kind);
    if (c.tall) LoadRomFont(sm.adapter(), kRomFont8x8, 0);
    EXPECT_EQ(sm.Run(LinecountMain), 0);
    EXPECT_EQ(sm.Run(AdaptercheckMain), 0);
    const std::string expected =
        std::string("Total number of screen lines is:") + c.lines + "\r\n" + c.check + "\r\n";
    EXPECT_EQ(sm.host.output, expected) << TraitsOf(c.kind).name;
    EXPECT_EQ(sm.RowText(2).substr(0, std::strlen(c.check)), c.check);
  }
}

}  // namespace
}  // namespace kf
