// Preview: the table drawn through font block 1, and the editor screen given back unchanged.
#include "editor/editor.h"
#include "kits/fields/fields.h"
#include "tests/editor/editor_test_support.h"
#include "video/video_services.h"

namespace kf {
namespace {

using test::Keys;
using test::Row;

std::vector<std::uint8_t> Block1Glyphs(const Adapter& adapter) {
  std::vector<std::uint8_t> glyphs;
  const std::size_t base = adapter.FontBlockBase(kFontBlock1);
  for (std::size_t code = 0; code < kGlyphCount; ++code)
    for (std::size_t line = 0; line < kBytesPerGlyph; ++line)
      glyphs.push_back(adapter.Plane2(base + code * kGlyphSlotBytes + line));
  return glyphs;
}

bool DualMode(const Adapter& adapter) {
  return adapter.BlockForIntensity(true) != adapter.BlockForIntensity(false);
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    test::WriteSet("a.fnt", set_);
  }
  void TearDown() override { std::filesystem::current_path(oldDir_); }

  test::TempDir dir_;
  std::filesystem::path oldDir_;
  const CharSet set_ = test::PatternSet(21);
};

// An edit on character 65, not saved.
const std::string kEditKeys = "G65<Enter><Down><Down><Right> ";

TEST_F(PreviewTest, ShowsEveryCodeWithItsEditedGlyphFromBlockOne) {
  ScriptedMachine sm;
  Keys(sm, kEditKeys + "P");
  sm.Run(KfeditMain, {"a.fnt"}, "kfedit");  // ends waiting at "Press any key"

  CharSet edited = set_;
  edited[1042] ^= 0x40;
  EXPECT_EQ(editorState.charSet, edited);
  EXPECT_EQ(Block1Glyphs(sm.adapter()), std::vector<std::uint8_t>(edited.begin(), edited.end()));
  EXPECT_TRUE(DualMode(sm.adapter()));
  EXPECT_EQ(sm.adapter().BlockForIntensity(true), 1);
  EXPECT_EQ(test::ReadBytes("a.fnt"), test::SetBytes(set_));

  // Code 65 is entry 5 of row 6.
  EXPECT_EQ(sm.RowText(6).substr(30, 6), " 65:A ");
  EXPECT_EQ(test::AttrRow(sm, 6).substr(30, 6), "ttttft");
  EXPECT_EQ(sm.RowText(1).substr(0, 12), std::string("  0:") + '\0' + "   1:\x01 ");
  EXPECT_EQ(sm.RowText(1).substr(66), " 11:\x0B" + std::string(9, ' '));
  EXPECT_EQ(sm.RowText(22), "252:\xFC 253:\xFD 254:\xFE 255:\xFF" + std::string(57, ' '));
  EXPECT_EQ(Row(sm, 23), "");
  EXPECT_EQ(Row(sm, 24), "Press any key to continue...");
  EXPECT_EQ(Row(sm, 25), "");
  for (int row = 1; row <= 25; ++row) {
    const std::string attrs = test::AttrRow(sm, row);
    for (int col = 1; col <= 80; ++col) {
      const int entry = (col - 1) / 6;
      const bool glyph = col % 6 == 5 && entry < 12 && (row - 1) * 12 + entry < kGlyphCount;
      ASSERT_EQ(attrs[col - 1], glyph ? 'f' : 't') << "row " << row << " column " << col;
    }
  }
  EXPECT_EQ(sm.adapter().CursorRow() + 1, 24);
  EXPECT_EQ(sm.adapter().CursorCol() + 1, 29);
}

TEST_F(PreviewTest, GivesBackTheEditorScreenExactlyAndTurnsDualModeOff) {
  ScriptedMachine before;
  Keys(before, kEditKeys + "C<Esc>");
  before.Run(KfeditMain, {"a.fnt"}, "kfedit");
  const test::ScreenShot expected = test::TakeScreenShot(before);

  ScriptedMachine sm;
  // An extended key at the end is taken whole, so its scan code (80, "P") starts nothing.
  Keys(sm, kEditKeys + "C<Esc>P<Down>");
  sm.Run(KfeditMain, {"a.fnt"}, "kfedit");
  EXPECT_EQ(test::TakeScreenShot(sm), expected);
  EXPECT_FALSE(DualMode(sm.adapter()));
  EXPECT_EQ(sm.state().charMapSelect, 0);
  EXPECT_EQ(editorState.cursorRow, 3);  // the Down went to Preview, not to the loop
  // Block 1 keeps the previewed glyphs.
  EXPECT_EQ(Block1Glyphs(sm.adapter()),
            std::vector<std::uint8_t>(editorState.charSet.begin(), editorState.charSet.end()));
}

// Preview on its own, with the cursor somewhere and in some shape the loop would not set.
struct PreviewRun {
  explicit PreviewRun(ScriptedMachine& sm) : crt(sm.machine()), win(crt) {
    crt.Start();
    crt.TextBackground(kEditorBackground);
    kits.crt.FastWrite("editor screen", 3, 40, kAttrLabel);
    win.GotoXYAbs(45, 12);
    win.SetCursorShape(2, 5);
  }
  Crt crt;
  Win win;
  EditorKits kits{crt, win, 25, 80};
  EditorState state;
};

TEST(PreviewAlone, RestoresTheCursorPositionAndShape) {
  ScriptedMachine sm;
  PreviewRun run(sm);
  const test::ScreenShot before = test::TakeScreenShot(sm);
  sm.PressKey('x');
  Preview(run.kits, run.state);
  EXPECT_EQ(test::TakeScreenShot(sm), before);
  EXPECT_EQ(run.crt.TextAttr(), 23);  // the text colour keeps foreground 7
}

TEST(PreviewAlone, WithoutMemoryForTheSlotTheTableStays) {
  ScriptedMachine sm;
  PreviewRun run(sm);
  sm.PressKey('x');
  Preview(run.kits, run.state);  // a good preview fills slot 1
  run.kits.crt.FastWrite("changed", 3, 40, kAttrLabel);

  run.win.SetSlotMemoryAvailable(false);
  sm.PressKey('x');
  Preview(run.kits, run.state);
  EXPECT_EQ(Row(sm, 24), "Press any key to continue...");
  EXPECT_EQ(sm.RowText(6).substr(30, 6), " 65:A ");
  EXPECT_FALSE(DualMode(sm.adapter()));
}

}  // namespace
}  // namespace kf
