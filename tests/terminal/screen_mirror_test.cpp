#include "frontend/terminal/screen_mirror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "frontend/terminal/nearest_glyphs.h"
#include "frontend/terminal/terminal_session.h"
#include "platform/adapter/bios.h"
#include "platform/adapter/rom_fonts.h"
#include "platform/common/cp437.h"
#include "platform/common/font_labels.h"
#include "platform/machine/scripted_machine.h"
#include "tests/terminal/virtual_terminal.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr TerminalSize kRoomy{50, 100};
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

TerminalProfile LinuxConsoleProfile() {
  TerminalProfile profile = AnsiTerminalProfile("linux");
  profile.enterScreen = profile.leaveScreen = "";
  profile.hideCursor = "\x1b[?25l\x1b[?1c";
  profile.showCursor = "\x1b[?25h\x1b[?0c";
  profile.blockCursor = "\x1b[?25h\x1b[?8c";
  profile.cursorShapes = false;
  profile.colours = 8;
  return profile;
}

// The card, the mirror, and a terminal that shows what the mirror sent.
struct Mirrored {
  explicit Mirrored(AdapterKind kind = AdapterKind::kVga,
                    const TerminalProfile& profile = AnsiTerminalProfile())
      : sm(kind), mirror(profile, "kfedit"), terminal(kRoomy.rows, kRoomy.cols) {
    terminal.Apply(EnterSequence(profile));
  }

  std::string Refresh(TerminalSize size = kRoomy) {
    std::string out;
    mirror.Refresh(sm.adapter(), size, out);
    terminal.Apply(out);
    return out;
  }

  void Fill(const std::string& text, std::uint8_t attr, int row = 0, int col = 0) {
    for (std::size_t i = 0; i < text.size(); ++i)
      sm.adapter().PutCell(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]),
                           attr);
  }

  // Every cell of the card shows its own character in the colours of a VGA colour mode.
  void ExpectTerminalShowsTheCard() {
    Adapter& card = sm.adapter();
    for (int row = 0; row < card.TextRows(); ++row)
      for (int col = 0; col < card.Columns(); ++col) {
        const VirtualTerminal::Cell& cell = terminal.At(row, col);
        const std::uint8_t attr = card.AttrAt(row, col);
        ASSERT_EQ(cell.text, Cp437ToUtf8(std::string(1, static_cast<char>(card.CharAt(row, col)))))
            << "row " << row << " col " << col;
        ASSERT_EQ(cell.pen.fg, kAnsiOf[attr & 7] + (attr & 8)) << "row " << row << " col " << col;
        ASSERT_EQ(cell.pen.bg, kAnsiOf[(attr >> 4) & 7]) << "row " << row << " col " << col;
        ASSERT_EQ(cell.pen.blink, (attr & 0x80) != 0) << "row " << row << " col " << col;
      }
    EXPECT_EQ(terminal.wraps, 0);
    EXPECT_EQ(terminal.scrolls, 0);
  }

  ScriptedMachine sm;
  ScreenMirror mirror;
  VirtualTerminal terminal;
};

TEST(ScreenMirror, DrawsTheWholeScreenFirstThenNothingWhileNothingChanges) {
  Mirrored m;
  m.Fill("RU-Dadu", 0x1F, 0, 0);
  m.Fill("\xC9\xCD\xCD\xBB", 0x0E, 1, 76);
  m.Fill("last", 0x70, 24, 76);
  const std::string first = m.Refresh();
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  m.ExpectTerminalShowsTheCard();
  EXPECT_TRUE(m.terminal.RowText(1, 80).ends_with(
      "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90\xE2\x95\x97"));  // ╔══╗
  EXPECT_EQ(m.Refresh(), "");
}

TEST(ScreenMirror, SendsOnlyTheCellsThatChanged) {
  Mirrored m;
  m.Refresh();
  m.sm.adapter().PutCell(10, 40, 'X', 0x07);
  const std::string one = m.Refresh();
  EXPECT_EQ(one, "\x1b[11;41HX\x1b[H");  // the cell, then the cursor back where the card has it
  m.ExpectTerminalShowsTheCard();

  // Random changes of every size a screen meets, each brought over exactly.
  std::mt19937 random(12345);
  for (int round = 0; round < 60; ++round) {
    const int changes = 1 + static_cast<int>(random() % 130);
    for (int i = 0; i < changes; ++i)
      m.sm.adapter().PutCell(static_cast<int>(random() % 25), static_cast<int>(random() % 80),
                             static_cast<std::uint8_t>(random()),
                             static_cast<std::uint8_t>(random()));
    m.sm.adapter().SetCursorPosition(static_cast<int>(random() % 25),
                                     static_cast<int>(random() % 80));
    m.Refresh();
    m.ExpectTerminalShowsTheCard();
    EXPECT_EQ(m.terminal.Row(), m.sm.adapter().CursorRow());
    EXPECT_EQ(m.terminal.Col(), m.sm.adapter().CursorCol());
  }
}

TEST(ScreenMirror, ShowsTheAttributeColours) {
  struct Case {
    const char* name;
    AdapterKind kind;
    int colours;
    bool blink;
    std::uint8_t attr;
    VirtualTerminal::Pen pen;
  };
  const Case cases[] = {
      {"grey on black", AdapterKind::kVga, 16, true, 0x07, {7, 0}},
      {"yellow on blue", AdapterKind::kVga, 16, true, 0x1E, {11, 4}},
      {"yellow on blue, 8 colours", AdapterKind::kVga, 8, true, 0x1E, {3, 4, true}},
      {"bright red on red", AdapterKind::kVga, 16, true, 0x4C, {9, 1}},
      {"blinking white", AdapterKind::kVga, 16, true, 0x8F, {15, 0, false, true}},
      {"bit 7 with blink off: bright background", AdapterKind::kVga, 16, false, 0x8F, {15, 8}},
      {"cyan on brown", AdapterKind::kVga, 16, true, 0x63, {6, 3}},
      {"monochrome underline", AdapterKind::kMda, 16, true, 0x01, {7, 0, false, false, true}},
      {"monochrome bright underline",
       AdapterKind::kMda,
       16,
       true,
       0x09,
       {15, 0, false, false, true}},
      {"monochrome reverse", AdapterKind::kMda, 16, true, 0x70, {0, 7}},
      {"monochrome normal", AdapterKind::kMda, 16, true, 0x07, {7, 0}},
      {"monochrome blank", AdapterKind::kMda, 16, true, 0x00, {0, 0}},
  };
  for (const Case& c : cases) {
    TerminalProfile profile = AnsiTerminalProfile();
    profile.colours = c.colours;
    Mirrored m(c.kind, profile);
    m.sm.state().blinkEnabled = c.blink;
    m.Fill("A", c.attr);
    m.Refresh();
    const VirtualTerminal::Pen& pen = m.terminal.At(0, 0).pen;
    EXPECT_EQ(pen.fg, c.pen.fg) << c.name;
    EXPECT_EQ(pen.bg, c.pen.bg) << c.name;
    EXPECT_EQ(pen.bold, c.pen.bold) << c.name;
    EXPECT_EQ(pen.blink, c.pen.blink) << c.name;
    EXPECT_EQ(pen.underline, c.pen.underline) << c.name;
  }
}

TEST(ScreenMirror, ChangesOnlyThePartsOfTheColourThatDiffer) {
  Mirrored m;
  m.Fill("ab", 0x1E);
  m.Fill("c", 0x9E, 0, 2);
  m.Fill("d", 0x1F, 0, 3);
  const std::string out = m.Refresh();
  EXPECT_NE(out.find("\x1b[0;93;44mab\x1b[5mc\x1b[97;25md"), std::string::npos) << out;
}

TEST(ScreenMirror, PutsTheCursorWhereAndAsTheCardHasIt) {
  Mirrored m;
  std::string out = m.Refresh();
  EXPECT_TRUE(m.terminal.cursorVisible);
  EXPECT_EQ(m.terminal.cursorShape, kCursorBlinkingUnderline);  // lines 13-14 of 16
  EXPECT_EQ(m.terminal.Row(), 0);

  m.sm.adapter().SetCursorPosition(5, 10);
  EXPECT_EQ(m.Refresh(), "\x1b[6;11H");
  bios::SetCursorShape(m.sm.adapter(), 0, 7);  // a full block once emulated
  EXPECT_EQ(m.Refresh(), "\x1b[1 q");
  EXPECT_EQ(m.terminal.cursorShape, kCursorBlinkingBlock);
  bios::SetCursorShape(m.sm.adapter(), 0x20, 0);  // hidden
  EXPECT_EQ(m.Refresh(), "\x1b[?25l");
  EXPECT_FALSE(m.terminal.cursorVisible);
  bios::SetCursorShape(m.sm.adapter(), 6, 7);
  out = m.Refresh();
  EXPECT_TRUE(m.terminal.cursorVisible);
  EXPECT_EQ(m.terminal.cursorShape, kCursorBlinkingUnderline);
  EXPECT_EQ(m.terminal.Row(), 5);
  EXPECT_EQ(m.terminal.Col(), 10);
  m.sm.adapter().SetCursorPosition(30, 0);  // below the screen: the card shows none
  m.Refresh();
  EXPECT_FALSE(m.terminal.cursorVisible);
}

TEST(ScreenMirror, ShapesTheLinuxConsolesCursorWithItsOwnSequences) {
  const TerminalProfile linux = LinuxConsoleProfile();
  Mirrored m(AdapterKind::kVga, linux);
  EXPECT_NE(m.Refresh().find(linux.showCursor), std::string::npos);
  bios::SetCursorShape(m.sm.adapter(), 0, 7);
  EXPECT_EQ(m.Refresh(), linux.blockCursor);
  bios::SetCursorShape(m.sm.adapter(), 0x20, 0);
  EXPECT_EQ(m.Refresh(), linux.hideCursor);
  // Eight colours: the bright foregrounds are bold.
  m.Fill("x", 0x0F);
  EXPECT_EQ(m.Refresh(), "\x1b[1mx");
}

TEST(ScreenMirror, ShowsANoticeOnATerminalTooSmallUntilItIsLargeEnough) {
  Mirrored m;
  m.Fill("Hello", 0x07, 0, 0);
  m.Refresh();
  const std::string notice = m.Refresh({20, 60});
  EXPECT_TRUE(m.mirror.ShowingNotice());
  EXPECT_EQ(m.terminal.RowText(0, 60),
            "This terminal is 60 x 20; kfedit needs 80 x 25. Please make ");
  EXPECT_EQ(m.terminal.RowText(1, 12), "it larger.  ");
  EXPECT_FALSE(m.terminal.cursorVisible);
  EXPECT_EQ(notice.find("Hello"), std::string::npos);
  m.Fill("World", 0x07, 0, 0);
  EXPECT_EQ(m.Refresh({20, 60}), "");  // the notice stays; nothing else is drawn
  m.Refresh({25, 80});
  EXPECT_FALSE(m.mirror.ShowingNotice());
  m.ExpectTerminalShowsTheCard();
  EXPECT_TRUE(m.terminal.cursorVisible);

  // A narrow one gets the notice in lines of its width; a short one as much as fits.
  Mirrored narrow;
  narrow.Refresh({30, 24});
  const char* lines[] = {"This terminal is 24 x", "30; kfedit needs 80 x", "25. Please make it",
                         "larger."};
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(narrow.terminal.RowText(row),
              lines[row] + std::string(100 - std::strlen(lines[row]), ' '));
  Mirrored flat;
  flat.Refresh({1, 100});
  EXPECT_EQ(flat.terminal.RowText(1, 5), "     ");
  EXPECT_EQ(flat.terminal.scrolls, 0);
}

TEST(ScreenMirror, DrawsAfreshWhenTheTerminalOrTheScreenChangesSize) {
  Mirrored m;
  m.Refresh();
  EXPECT_EQ(m.Refresh({40, 90}).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  LoadRomFont(m.sm.adapter(), kRomFont8x8, 0);  // the tall mode: 50 rows
  ASSERT_EQ(m.sm.adapter().TextRows(), 50);
  m.Fill("row 50", 0x0A, 49, 0);
  EXPECT_TRUE(m.Refresh({49, 80}).find("needs 80 x 50") != std::string::npos);
  m.Refresh({50, 80});
  m.ExpectTerminalShowsTheCard();
  m.mirror.Invalidate();
  EXPECT_EQ(m.Refresh({50, 80}).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
}

// Block 1 holding the ROM font, then a few glyphs of its own.
void LoadEditedBlock1(Adapter& adapter) {
  const std::uint8_t* rom = RomFontFor(16);
  LoadUserFont(adapter, 1, 16, 256, 0, rom, 256 * 16);
  LoadUserFont(adapter, 1, 16, 1, 200, rom + 'A' * 16, 16);  // 200 looks like A
  std::uint8_t almostB[16];
  std::copy(rom + 'B' * 16, rom + 'B' * 16 + 16, almostB);
  almostB[3] ^= 0x01;
  LoadUserFont(adapter, 1, 16, 1, 201, almostB, 16);
  const std::uint8_t blank[16] = {};
  LoadUserFont(adapter, 1, 16, 1, 202, blank, 16);
  SetBlockSpecifier(adapter, kBlockSpecifierDual);
}

TEST(NearestGlyphs, ShowsTheStandardCharacterNearestToALoadedGlyph) {
  ScriptedMachine sm;
  Adapter& adapter = sm.adapter();
  LoadEditedBlock1(adapter);
  NearestGlyphs glyphs;
  EXPECT_EQ(glyphs.ShownCode(adapter, 1, 200), 'A');
  EXPECT_EQ(glyphs.ShownCode(adapter, 1, 201), 'B');
  EXPECT_EQ(glyphs.ShownCode(adapter, 1, 202), ' ');
  EXPECT_EQ(glyphs.ShownCode(adapter, 1, 203), 203);  // unchanged from the standard
  EXPECT_EQ(glyphs.ShownCode(adapter, 0, 200), 200);

  // Matched once; the screen's text changing does not match again, plane 2 changing does.
  const unsigned long matched = glyphs.Matches();
  adapter.PutCell(0, 0, 200, 0x0F);
  EXPECT_EQ(glyphs.ShownCode(adapter, 1, 200), 'A');
  EXPECT_EQ(glyphs.Matches(), matched);
  LoadUserFont(adapter, 1, 16, 1, 200, RomFontFor(16) + 'Z' * 16, 16);
  EXPECT_EQ(glyphs.ShownCode(adapter, 1, 200), 'Z');
  EXPECT_GT(glyphs.Matches(), matched);
}

TEST(NearestGlyphs, ComparesWithTheRomFontOfTheCharacterHeight) {
  ScriptedMachine sm(AdapterKind::kEga);  // 14 lines
  Adapter& adapter = sm.adapter();
  ASSERT_EQ(adapter.CharHeight(), 14);
  const std::uint8_t* rom14 = RomFontFor(14);
  LoadUserFont(adapter, 1, 14, 1, 'x', rom14 + 'k' * 14, 14);
  NearestGlyphs glyphs;
  EXPECT_EQ(glyphs.ShownCode(adapter, 1, 'x'), 'k');
}

// A shape half-way between two standard glyphs (half of the pixels where they differ taken
// from each) stands for whichever of the two codes it is loaded at.
TEST(NearestGlyphs, AGlyphAsNearItsOwnCodeAsAnotherKeepsItsOwn) {
  const std::pair<std::uint8_t, std::uint8_t> pairs[] = {{';', ':'}, {'F', 'E'}, {'O', 'Q'}};
  const std::uint8_t* rom = RomFontFor(16);
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(std::string(1, static_cast<char>(first)) + static_cast<char>(second));
    std::uint8_t halfway[16];
    int differing = 0;
    for (int line = 0; line < 16; ++line) {
      std::uint8_t row = rom[first * 16 + line];
      for (int bit = 0; bit < 8; ++bit) {
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
        if (((rom[first * 16 + line] ^ rom[second * 16 + line]) & mask) && differing++ % 2 == 0)
          row ^= mask;
      }
      halfway[line] = row;
    }
    ASSERT_EQ(differing % 2, 0) << "no shape lies exactly half-way";
    for (const std::uint8_t code : {first, second}) {
      ScriptedMachine sm;
      LoadUserFont(sm.adapter(), 1, 16, 256, 0, rom, 256 * 16);
      LoadUserFont(sm.adapter(), 1, 16, 1, code, halfway, 16);
      NearestGlyphs glyphs;
      EXPECT_EQ(glyphs.ShownCode(sm.adapter(), 1, code), code);
    }
  }
}

TEST(ScreenMirror, CellsFromAnotherFontBlockShowTheNearestStandardCharacter) {
  Mirrored m;
  LoadEditedBlock1(m.sm.adapter());
  m.Fill("\xC8\xC9\xCA", 0x0F, 3, 0);  // attribute bit 3: block 1
  m.Fill("\xC8\xC9\xCA", 0x07, 4, 0);  // block 0
  m.Refresh();
  EXPECT_EQ(m.terminal.RowText(3, 3), "AB ");
  EXPECT_EQ(m.terminal.RowText(4, 3), "\xE2\x95\x9A\xE2\x95\x94\xE2\x95\xA9");  // ╚╔╩
  SetBlockSpecifier(m.sm.adapter(), kBlockSpecifierSingle);
  m.Refresh();
  EXPECT_EQ(m.terminal.RowText(3, 3), "\xE2\x95\x9A\xE2\x95\x94\xE2\x95\xA9");
}

TEST(ScreenMirror, AGlyphItsProgramLabelsShowsAsThatCharacter) {
  Mirrored m;
  LoadEditedBlock1(m.sm.adapter());
  FontBlockLabels labels{};
  labels[200] = U'T';       // looks like A, but the font says it is T
  labels[201] = U'\u0301';  // a combining mark has no cell of its own: the nearest instead
  labels[202] = U'\u00e9';
  LabelFontBlock(1, labels);
  m.Fill("\xC8\xC9\xCA\xCB", 0x0F, 3, 0);
  m.Fill("\xC8", 0x07, 4, 0);  // block 0 is not labelled
  m.Refresh();
  UnlabelFontBlock(1);
  EXPECT_EQ(m.terminal.RowText(3, 4), "TB\u00e9\u2566");  // 203 unlabelled: as the card has it
  EXPECT_EQ(m.terminal.RowText(4, 1), "\u255a");
  m.Refresh();
  EXPECT_EQ(m.terminal.RowText(3, 1), "A") << "the labels gone, the nearest glyph again";
}

}  // namespace
}  // namespace kf
