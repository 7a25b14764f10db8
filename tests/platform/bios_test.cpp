#include "platform/adapter/bios.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/adapter/rom_fonts.h"
#include "platform/machine/scripted_machine.h"
#include "video/video_services.h"

namespace kf {
namespace {

std::vector<std::uint8_t> Glyphs(std::size_t count, std::uint8_t bytesPerGlyph) {
  std::vector<std::uint8_t> table(count * bytesPerGlyph);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return table;
}

TEST(UserFontLoad, CopiesBytesPerGlyphIntoThirtyTwoByteSlotsAndLeavesTheRest) {
  ScriptedMachine sm;
  Adapter& a = sm.adapter();
  for (std::size_t i = 0; i < kPlane2Size; ++i) a.SetPlane2(i, 0xEE);
  const auto table = Glyphs(3, 16);
  LoadUserFont(a, 1, 16, 3, 65, table.data(), table.size());
  const std::size_t base = 0x4000 + 65 * 32;
  for (std::size_t glyph = 0; glyph < 3; ++glyph) {
    for (std::size_t line = 0; line < 16; ++line)
      EXPECT_EQ(a.Plane2(base + glyph * 32 + line), table[glyph * 16 + line]);
    for (std::size_t line = 16; line < 32; ++line)
      EXPECT_EQ(a.Plane2(base + glyph * 32 + line), 0xEE);
  }
  EXPECT_EQ(a.Plane2(base - 1), 0xEE);
  EXPECT_EQ(a.Plane2(base + 3 * 32), 0xEE);
}

TEST(UserFontLoad, CodesPastTheBlockRunOnAtTheCardsStrideAndWrapInPlaneTwo) {
  struct Case {
    AdapterKind kind;
    std::uint8_t block;
    std::size_t expectedOffsetOfCode256;
  };
  // VGA block 1 runs into block 5 (6000h); block 7 (E000h) runs past 64 KB to 0.
  for (const Case& c : {Case{AdapterKind::kVga, 1, 0x6000}, Case{AdapterKind::kVga, 7, 0x0000},
                        Case{AdapterKind::kEga, 3, 0xE000}}) {
    ScriptedMachine sm(c.kind);
    const auto table = Glyphs(10, 16);
    LoadUserFont(sm.adapter(), c.block, 16, 10, 250, table.data(), table.size());
    EXPECT_EQ(sm.adapter().Plane2(c.expectedOffsetOfCode256), table[6 * 16])
        << static_cast<int>(c.kind);
  }
}

TEST(UserFontLoad, ReadsNothingPastTheTableItIsGiven) {
  ScriptedMachine sm;
  const auto table = Glyphs(2, 16);
  LoadUserFont(sm.adapter(), 1, 16, 255, 0, table.data(), table.size());
  EXPECT_EQ(sm.adapter().Plane2(0x4000 + 32), table[16]);
  EXPECT_EQ(sm.adapter().Plane2(0x4000 + 64), 0);  // glyph 2 would come from past the table
}

TEST(CharacterMapSelect, PicksTheBlockForEachIntensity) {
  ScriptedMachine vga;
  SetBlockSpecifier(vga.adapter(), 0x04);
  EXPECT_EQ(vga.adapter().BlockForIntensity(false), 0);
  EXPECT_EQ(vga.adapter().BlockForIntensity(true), 1);
  SetBlockSpecifier(vga.adapter(), 0x2D);  // bits 5,3,2 = 1,1,1 -> 7; bits 4,1,0 = 0,0,1 -> 1
  EXPECT_EQ(vga.adapter().BlockForIntensity(false), 1);
  EXPECT_EQ(vga.adapter().BlockForIntensity(true), 7);
  ScriptedMachine cga(AdapterKind::kCga);
  SetBlockSpecifier(cga.adapter(), 0x04);
  EXPECT_EQ(cga.state().charMapSelect, 0);
}

struct KindCase {
  AdapterKind kind;
  bool answersDcc;
  std::uint8_t dcc;
  bool answersEgaInfo;
  std::uint8_t egaBh;
  int rowsAfter8x8;  // 25: the font call changes nothing
  int rowsAfter8x16;
};

class PerKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(PerKind, AnswersOnlyTheCallsItsBiosHas) {
  const KindCase c = GetParam();
  ScriptedMachine sm(c.kind);
  Registers dcc;
  dcc.ax = 0x1A00;
  Int10(sm.adapter(), dcc);
  EXPECT_EQ(dcc.al() == 0x1A, c.answersDcc);
  if (c.answersDcc) {
    EXPECT_EQ(dcc.bl(), c.dcc);
  }

  Registers ega;
  ega.ax = 0x1200;
  ega.bx = 0xFF10;
  ega.cx = 0xFFFF;
  Int10(sm.adapter(), ega);
  EXPECT_EQ(ega.cx != 0xFFFF, c.answersEgaInfo);
  if (c.answersEgaInfo) {
    EXPECT_EQ(ega.bh(), c.egaBh);
    EXPECT_EQ(ega.bl(), 3);
    EXPECT_EQ(ega.cl(), 0x09);
  } else {
    EXPECT_EQ(ega.bl(), 0x10);
  }

  LoadRomFont(sm.adapter(), kRomFont8x8, 0);
  EXPECT_EQ(sm.adapter().TextRows(), c.rowsAfter8x8);
  LoadRomFont(sm.adapter(), kRomFont8x16, 0);
  EXPECT_EQ(sm.adapter().TextRows(), c.rowsAfter8x16);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PerKind,
    ::testing::Values(KindCase{AdapterKind::kVga, true, 0x08, true, 0, 50, 25},
                      KindCase{AdapterKind::kEga, false, 0, true, 0, 43, 43},  // no 8x16 on an EGA
                      KindCase{AdapterKind::kEgaMono, false, 0, true, 1, 43, 43},
                      KindCase{AdapterKind::kMcga, true, 0x0C, false, 0, 50, 25},
                      KindCase{AdapterKind::kCga, false, 0, false, 0, 25, 25},
                      KindCase{AdapterKind::kMda, false, 0, false, 0, 25, 25},
                      KindCase{AdapterKind::kLegacy, false, 0, false, 0, 50, 25}));

TEST(RomFontLoad, RecalculatesRowsAndNotesThemInTheBiosData) {
  struct Case {
    AdapterKind kind;
    std::uint16_t function;
    int rows, height;
    std::uint16_t pageSize;
  };
  for (const Case& c : {Case{AdapterKind::kVga, kRomFont8x8, 50, 8, 8192},
                        Case{AdapterKind::kVga, kRomFont8x14, 28, 14, 4608},
                        Case{AdapterKind::kVga, kRomFont8x16, 25, 16, 4096},
                        Case{AdapterKind::kEga, kRomFont8x8, 43, 8, 6912},
                        Case{AdapterKind::kEga, kRomFont8x14, 25, 14, 4096}}) {
    ScriptedMachine sm(c.kind);
    LoadRomFont(sm.adapter(), c.function, 0);
    EXPECT_EQ(sm.adapter().TextRows(), c.rows);
    EXPECT_EQ(sm.adapter().Bda8(kBdaRowsMinusOne), c.rows - 1);
    EXPECT_EQ(sm.adapter().Bda16(kBdaCharHeight), c.height);
    EXPECT_EQ(sm.adapter().Bda16(kBdaPageSize), c.pageSize);
    EXPECT_EQ(sm.state().verticalDisplayEnd, c.rows * c.height - 1);
    EXPECT_EQ(sm.adapter().Plane2(1 * 32 + 1), RomFontFor(c.height)[1 * c.height + 1]);
  }
}

TEST(CursorShape, FollowsTheEmulationBit) {
  struct Case {
    AdapterKind kind;
    std::uint16_t font;  // 0: power-on font
    bool emulationOff;
    std::uint8_t start, end;
    int crtcStart, crtcEnd;  // -1: no cursor shown
  };
  const Case cases[] = {
      {AdapterKind::kVga, 0, false, 6, 7, 13, 14},
      {AdapterKind::kVga, kRomFont8x14, false, 6, 7, 11, 12},
      {AdapterKind::kVga, kRomFont8x8, false, 6, 7, 6, 7},
      {AdapterKind::kVga, 0, false, 0, 7, 0, 15},      // full block
      {AdapterKind::kVga, 0, false, 3, 7, 8, 15},      // half block
      {AdapterKind::kVga, 0, true, 6, 7, 6, 7},        // straight into the CRTC
      {AdapterKind::kVga, 0, false, 0x20, 7, -1, -1},  // hidden
      {AdapterKind::kEga, 0, false, 6, 7, 11, 12},
      {AdapterKind::kEga, kRomFont8x8, false, 6, 7, -1, -1},  // the EGA BIOS fault in 43 rows
      {AdapterKind::kEga, kRomFont8x8, true, 5, 7, 5, 7},
      {AdapterKind::kCga, 0, false, 6, 7, 6, 7},
  };
  for (const Case& c : cases) {
    ScriptedMachine sm(c.kind);
    if (c.font != 0) LoadRomFont(sm.adapter(), c.font, 0);
    SetCursorEmulationOff(sm.adapter(), c.emulationOff);
    SetCursorShape(sm.adapter(), c.start, c.end);
    EXPECT_EQ(sm.adapter().Bda16(kBdaCursorShape), c.start << 8 | c.end);
    int start = -1, end = -1;
    if (!sm.adapter().VisibleCursorLines(start, end)) start = end = -1;
    EXPECT_EQ(start, c.crtcStart) << "start " << int(c.start) << " end " << int(c.end);
    EXPECT_EQ(end, c.crtcEnd) << "start " << int(c.start) << " end " << int(c.end);
  }
}

TEST(FontInformation, PointsAtEachRomFontWithHeightAndRows) {
  struct Case {
    std::uint8_t bh;
    const std::uint8_t* font;
    std::size_t size;
    std::uint16_t bpFromFontsStart;
  };
  const Case cases[] = {
      {2, kRomGlyphs8x14, sizeof kRomGlyphs8x14, 256 * 8},
      {3, kRomGlyphs8x8, sizeof kRomGlyphs8x8, 0},
      {4, kRomGlyphs8x8 + 128 * 8, 128 * 8, 128 * 8},  // the upper half: codes 128-255
      {6, kRomGlyphs8x16, sizeof kRomGlyphs8x16, 256 * (8 + 14)},
  };
  for (const Case& c : cases) {
    ScriptedMachine sm;
    LoadRomFont(sm.adapter(), kRomFont8x8, 0);
    Registers regs;
    regs.ax = 0x1130;
    regs.bx = Registers::Pair(c.bh, 0);
    Int10(sm.adapter(), regs);
    EXPECT_EQ(regs.esbp, c.font) << "BH=" << int(c.bh);
    EXPECT_EQ(regs.esbpSize, c.size) << "BH=" << int(c.bh);
    EXPECT_EQ(regs.es, 0xC000);
    EXPECT_EQ(regs.bp, kRomFontsOffset + c.bpFromFontsStart) << "BH=" << int(c.bh);
    EXPECT_EQ(regs.cx, 8);     // character height
    EXPECT_EQ(regs.dl(), 49);  // rows - 1
  }
}

// Each call lacking from a kind's BIOS, or from every BIOS, returns as it came and leaves the
// card untouched.
TEST(Unanswered, CallsLeaveRegistersAndCardAsTheyWere) {
  struct Case {
    AdapterKind kind;
    std::uint16_t ax, bx;
  };
  const Case cases[] = {
      {AdapterKind::kCga, 0x1100, 0x1001},  {AdapterKind::kMda, 0x1130, 0x0300},
      {AdapterKind::kCga, 0x1A00, 0x0000},  {AdapterKind::kEga, 0x1A00, 0x0000},
      {AdapterKind::kEga, 0x1114, 0x0000},  {AdapterKind::kEga, 0x1104, 0x0000},
      {AdapterKind::kMcga, 0x1200, 0x0010}, {AdapterKind::kLegacy, 0x1200, 0x0020},
      {AdapterKind::kVga, 0x1105, 0x0000},  {AdapterKind::kVga, 0x1200, 0x0033},
      {AdapterKind::kVga, 0x1A01, 0x0000},  {AdapterKind::kVga, 0x4F00, 0x0000},
      {AdapterKind::kVga, 0x0E41, 0x0007},
  };
  for (const Case& c : cases) {
    ScriptedMachine sm(c.kind);
    const AdapterState before = sm.state();
    Registers regs;
    regs.ax = c.ax;
    regs.bx = c.bx;
    regs.cx = 0xC1C1;
    regs.dx = 0xD1D1;
    regs.es = 0xE5E5;
    regs.bp = 0xB9B9;
    const Registers asCalled = regs;
    Int10(sm.adapter(), regs);
    const auto where = ::testing::Message()
                       << TraitsOf(c.kind).name << " AX=" << std::hex << c.ax << " BX=" << c.bx;
    EXPECT_EQ(regs.ax, asCalled.ax) << where;
    EXPECT_EQ(regs.bx, asCalled.bx) << where;
    EXPECT_EQ(regs.cx, asCalled.cx) << where;
    EXPECT_EQ(regs.dx, asCalled.dx) << where;
    EXPECT_EQ(regs.es, asCalled.es) << where;
    EXPECT_EQ(regs.bp, asCalled.bp) << where;
    EXPECT_EQ(std::memcmp(&before, &sm.state(), sizeof before), 0) << where;
  }
}

TEST(VideoMode, ReportsModeColumnsAndPage) {
  ScriptedMachine vga;
  Registers regs;
  regs.ax = 0x0F00;
  Int10(vga.adapter(), regs);
  EXPECT_EQ(regs.al(), 3);
  EXPECT_EQ(regs.ah(), 80);
  EXPECT_EQ(regs.bh(), 0);
  ScriptedMachine mda(AdapterKind::kMda);
  EXPECT_EQ(GetVideoMode(mda.adapter()), 7);
}

TEST(Classification, GivesTypeAndRowsForEveryKindAndMode) {
  struct Case {
    AdapterKind kind;
    bool tall;
    int type, rows;
  };
  const Case cases[] = {
      {AdapterKind::kVga, false, kDisplayVga, 25},
      {AdapterKind::kVga, true, kDisplayVga, 50},
      {AdapterKind::kEga, false, kDisplayEga, 25},
      {AdapterKind::kEga, true, kDisplayEga, 43},
      {AdapterKind::kEgaMono, false, kDisplayEga, 25},  // mono EGA in mode 7
      {AdapterKind::kMcga, false, kDisplayMcga, 25},
      {AdapterKind::kCga, false, kDisplayCga, 25},
      {AdapterKind::kMda, false, kDisplayMonochrome, 25},
      {AdapterKind::kLegacy, true, kDisplayCga, 25},  // answers neither call: BIOS byte unread
  };
  for (const Case& c : cases) {
    ScriptedMachine sm(c.kind);
    if (c.tall) LoadRomFont(sm.adapter(), kRomFont8x8, 0);
    const AdapterClass found = ClassifyAdapter(sm.adapter(), GetVideoMode(sm.adapter()));
    EXPECT_EQ(found.displayType, c.type) << TraitsOf(c.kind).name;
    EXPECT_EQ(found.rows, c.rows) << TraitsOf(c.kind).name;
    EXPECT_EQ(found.tallMode, c.rows == 43 || c.rows == 50);
  }
}

TEST(Classification, EgaFallbackDependsOnTheStartMode) {
  ScriptedMachine colour(AdapterKind::kEga);
  EXPECT_EQ(ClassifyAdapter(colour.adapter(), 7).displayType, kDisplayMonochrome);
  ScriptedMachine mono(AdapterKind::kEgaMono);
  EXPECT_EQ(ClassifyAdapter(mono.adapter(), 3).displayType, kDisplayCga);
}

}  // namespace
}  // namespace kf
