#include "kits/crt/crt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "kits/win/win.h"
#include "platform/machine/scripted_machine.h"

namespace kf {
namespace {

struct Kit {
  explicit Kit(AdapterKind kind = AdapterKind::kVga) : sm(kind), crt(sm.machine()) { crt.Start(); }
  ScriptedMachine sm;
  Crt crt;
};

TEST(CrtStart, TakesTheColourUnderTheCursorWithoutBlinkAndTheWholeScreen) {
  ScriptedMachine sm;
  sm.adapter().PutCell(4, 9, 'x', 0x9E);
  sm.adapter().SetCursorPosition(4, 9);
  Crt crt(sm.machine());
  crt.Start();
  EXPECT_EQ(crt.TextAttr(), 0x1E);
  EXPECT_EQ(crt.ScreenRows(), 25);
  EXPECT_EQ(crt.WindowRight(), 80);
  EXPECT_EQ(crt.WindowBottom(), 25);
}

TEST(CrtStart, CorrectsTheCursorShapeWord) {
  ScriptedMachine mono(AdapterKind::kMda);
  mono.adapter().SetBda16(kBdaCursorShape, 0x0607);
  Crt(mono.machine()).Start();
  EXPECT_EQ(mono.adapter().Bda16(kBdaCursorShape), 0x0B0C);
  ScriptedMachine colour;
  colour.adapter().SetBda16(kBdaCursorShape, 0x0067);
  Crt(colour.machine()).Start();
  EXPECT_EQ(colour.adapter().Bda16(kBdaCursorShape), 0x0607);
}

TEST(TextOutput, HandlesControlCodesWrapsAndScrollsInTheWindow) {
  Kit kit;
  Crt& crt = kit.crt;
  crt.Write("ab\bX\rY");
  EXPECT_EQ(kit.sm.RowText(1).substr(0, 3), "YX ");
  crt.Write("\a");
  ASSERT_EQ(kit.sm.speaker.tones.size(), 1u);
  crt.Window(11, 3, 20, 4);
  crt.TextBackground(1);
  crt.Write(
      "0123456789ABCDEFGHIJ"
      "KLM");  // wraps twice inside the 10-column window: scrolls once
  EXPECT_EQ(kit.sm.RowText(3).substr(10, 10), "ABCDEFGHIJ");
  EXPECT_EQ(kit.sm.RowText(4).substr(10, 10), "KLM       ");
  EXPECT_EQ(kit.sm.AttrAt(4, 20), 0x17);  // the new row is blank in the current colour
  EXPECT_EQ(kit.sm.RowText(3).substr(0, 10), std::string(10, ' '));  // nothing outside the window
  EXPECT_EQ(crt.WhereX(), 4);
  EXPECT_EQ(crt.WhereY(), 2);
  EXPECT_EQ(kit.sm.host.output, "ab\bX\rY\a0123456789ABCDEFGHIJKLM");
}

TEST(TextOutput, LineFeedAtTheBottomScrollsTheScreen) {
  Kit kit;
  kit.crt.Write("top");
  kit.crt.GotoXY(1, 25);
  kit.crt.Write("last\r\n");
  EXPECT_EQ(kit.sm.RowText(24).substr(0, 4), "last");
  EXPECT_EQ(kit.sm.RowText(1).substr(0, 3), "   ");
  EXPECT_EQ(kit.crt.WhereY(), 25);
}

TEST(Colours, ForegroundAndBackgroundFollowTheKitsRules) {
  Kit kit;
  kit.crt.TextBackground(9);  // only the low three bits
  EXPECT_EQ(kit.crt.TextAttr(), 0x17);
  kit.crt.TextColor(14);
  EXPECT_EQ(kit.crt.TextAttr(), 0x1E);
  kit.crt.TextColor(0x1C);  // a high nibble means blink
  EXPECT_EQ(kit.crt.TextAttr(), 0x9C);
  kit.crt.TextColor(255);
  EXPECT_EQ(kit.crt.TextAttr(), 0x9F);
}

TEST(Window, IsRefusedUnlessItFitsTheScreen) {
  Kit kit;
  for (auto [l, t, r, b] :
       {std::array{0, 1, 80, 25}, std::array{1, 1, 81, 25}, std::array{5, 1, 4, 25},
        std::array{1, 26, 80, 27}, std::array{1, 9, 80, 8}}) {
    kit.crt.Window(l, t, r, b);
    EXPECT_EQ(kit.crt.WindowLeft(), 1);
    EXPECT_EQ(kit.crt.WindowBottom(), 25);
  }
  kit.crt.Window(2, 3, 4, 5);
  EXPECT_EQ(kit.crt.WindowTop(), 3);
  EXPECT_EQ(kit.sm.adapter().CursorRow(), 2);
  EXPECT_EQ(kit.sm.adapter().CursorCol(), 1);
}

TEST(DirectWrite, GoesOnAtTheNextRowAndDropsCellsPastTheScreen) {
  Kit kit;
  kit.crt.FastWrite("abc", 1, 79, 0x1F);
  EXPECT_EQ(kit.sm.CharAt(1, 80), 'b');
  EXPECT_EQ(kit.sm.CharAt(2, 1), 'c');
  EXPECT_EQ(kit.sm.AttrAt(2, 1), 0x1F);
  const AdapterState before = kit.sm.state();
  kit.crt.FastWrite("xyz", 25, 80, 0x4F);
  kit.crt.FastWrite("xyz", 30, 1, 0x4F);
  kit.crt.FastWrite("xyz", 0, -5, 0x4F);
  EXPECT_EQ(kit.sm.CharAt(25, 80), 'x');
  EXPECT_EQ(std::memcmp(before.text, kit.sm.state().text, 2 * (24 * 80 + 79)), 0);
  EXPECT_EQ(std::memcmp(before.text + 4000, kit.sm.state().text + 4000, kTextMemorySize - 4000), 0);
  kit.crt.FastWriteKeepColours("Q", 2, 1);
  EXPECT_EQ(kit.sm.CharAt(2, 1), 'Q');
  EXPECT_EQ(kit.sm.AttrAt(2, 1), 0x1F);
}

TEST(KeyRead, GivesZeroThenTheScanCodeAndSkipsTheMouse) {
  Kit kit;
  kit.sm.PressEvent(KeyEvent::Mouse(130));
  kit.sm.PressExtended(kScanPgDn);
  kit.sm.PressKey('q');
  EXPECT_EQ(kit.crt.ReadKey(), 0);
  EXPECT_EQ(kit.crt.ReadKey(), kScanPgDn);
  EXPECT_EQ(kit.crt.ReadKey(), 'q');
}

TEST(CtrlBreak, AtAKeyReadWritesCaretCAndEndsWith255) {
  ScriptedMachine sm;
  sm.PressEvent(KeyEvent::Break());
  sm.TypeText("left over");
  const int status = sm.Run([](Machine& m, const std::vector<std::string>&) {
    Crt crt(m);
    crt.Start();
    crt.ReadKey();
    crt.Write("never");
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(sm.RowText(1).substr(0, 3), "^C ");
  EXPECT_TRUE(sm.keyboard.keys.empty());
}

TEST(CtrlBreak, PendingFromASignalActsAtTheNextTextOutput) {
  ScriptedMachine sm;
  const int status = sm.Run([](Machine& m, const std::vector<std::string>&) {
    Crt crt(m);
    crt.Start();
    crt.Write("one ");
    m.breakPending = 1;
    crt.Write("two");
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(sm.RowText(1).substr(0, 7), "one ^C ");
}

TEST(WindowKit, KeyCodesAndScreenSlots) {
  Kit kit;
  Win win(kit.crt);
  kit.sm.PressExtended(kScanHome);
  kit.sm.PressEvent(KeyEvent::Mouse(133));
  kit.sm.PressKey('a');
  EXPECT_EQ(win.ReadKeyCode(), 128 + kScanHome);
  EXPECT_EQ(win.ReadKeyCode(), 133);
  EXPECT_EQ(win.ReadKeyCode(), 'a');

  kit.crt.FastWrite("saved", 25, 1, 0x1C);
  win.GotoXYAbs(7, 12);
  win.SetCursorShape(0, 7);
  ASSERT_TRUE(win.SaveScreen(1));
  kit.crt.ClrScr();
  win.SetCursorShape(6, 7);
  win.RestoreScreen(1);
  EXPECT_EQ(kit.sm.RowText(25).substr(0, 5), "saved");
  EXPECT_EQ(kit.sm.AttrAt(25, 1), 0x1C);
  const CursorState cursor = win.CursorQuery();
  EXPECT_EQ(cursor.col, 7);
  EXPECT_EQ(cursor.row, 12);
  EXPECT_EQ(cursor.start, 0);
  EXPECT_EQ(cursor.end, 7);

  win.SetSlotMemoryAvailable(false);
  EXPECT_FALSE(win.SaveScreen(2));
  win.RestoreScreen(2);  // nothing saved, nothing restored
}

TEST(WindowKit, MessageLineRestoresTheCellsBeneath) {
  Kit kit;
  Win win(kit.crt);
  kit.crt.FastWrite("under", 24, 1, 0x17);
  kit.sm.PressKey('k');
  EXPECT_EQ(win.MessageLine(1, 24, 12, 0, "MESSAGE"), 'k');
  EXPECT_EQ(kit.sm.RowText(24).substr(0, 7), "under  ");
  EXPECT_EQ(kit.sm.AttrAt(24, 1), 0x17);
  EXPECT_EQ(kit.sm.AttrAt(24, 7), 0x07);
}

}  // namespace
}  // namespace kf
