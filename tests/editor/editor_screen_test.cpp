// The editor screen after start-up, in the standard and the tall mode, with and without a file.
#include "editor/editor.h"
#include "platform/common/copyright.h"
#include "tests/editor/editor_test_support.h"
#include "video/video_services.h"

namespace kf {
namespace {

using test::AttrRow;
using test::Repeat;
using test::Row;

const std::string kRule = [] {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "─";
  return rule;
}();

std::vector<std::string> ExpectedTopRows() {
  std::vector<std::string> rows = {
      std::string("RU-Dadu 1.00 - ") + kCopyrightNotice,
      kRule,
      "",
      "          12345678",
      "         ┌────────┐          Current Character  :  32 ( )",
      "      1  │        │          Character Set Name :",
      "      2  │        │          Cursor Position    : 1, 1",
  };
  for (int r = 3; r <= 16; ++r)
    rows.push_back(Repeat(' ', 6) + (r < 10 ? std::to_string(r) + " " : std::to_string(r)) +
                   " │        │");
  rows.push_back("         └────────┘");
  return rows;
}

const char* const kHelpLine =
    "                                      PgUp Previous  PgDn Next  ↑↓→← Move cursor";
const char* const kCommandBar = "Commands: Copy Goto Load Preview Save Quit";

int StartAndStop(ScriptedMachine& sm, std::vector<std::string> args = {}) {
  // No keys: the script runs out at the loop's first key read, with the screen as drawn.
  return sm.Run(KfeditMain, args, "kfedit");
}

TEST(EditorScreen, StartsWithTheBlankSetOnTwentyFiveRows) {
  ScriptedMachine sm;
  EXPECT_EQ(StartAndStop(sm), kKeyScriptExhaustedStatus);

  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(Row(sm, row));
  std::vector<std::string> expected = ExpectedTopRows();
  expected.push_back(kHelpLine);
  expected.push_back(kRule);
  expected.push_back(kCommandBar);
  EXPECT_EQ(rows, expected);

  EXPECT_EQ(AttrRow(sm, 1), Repeat('y', 12) + Repeat('t', 68));
  EXPECT_EQ(AttrRow(sm, 2), Repeat('f', 80));
  EXPECT_EQ(AttrRow(sm, 5),
            Repeat('t', 9) + Repeat('f', 10) + Repeat('t', 10) + Repeat('l', 20) + Repeat('t', 31));
  EXPECT_EQ(AttrRow(sm, 6), Repeat('t', 9) + "f" + Repeat('t', 8) + "f" + Repeat('t', 10) +
                                Repeat('l', 20) + Repeat('t', 31));
  EXPECT_EQ(AttrRow(sm, 23), Repeat('t', 38) + "kkkk" + Repeat('t', 11) + "kkkk" + Repeat('t', 7) +
                                 "kkkk" + Repeat('t', 12));
  EXPECT_EQ(AttrRow(sm, 24), Repeat('f', 80));
  EXPECT_EQ(AttrRow(sm, 25), Repeat('l', 10) + "ftttt" + "ftttt" + "ftttt" + "fttttttt" + "ftttt" +
                                 "fttt" + Repeat('t', 38));

  // The block cursor on pixel (1, 1).
  EXPECT_EQ(sm.adapter().CursorRow() + 1, 6);
  EXPECT_EQ(sm.adapter().CursorCol() + 1, 11);
  EXPECT_EQ(sm.adapter().Bda16(kBdaCursorShape), 0x0007);
  EXPECT_EQ(editorState.charSet, CharSet{});
  EXPECT_EQ(editorState.currentChar, 32);
  EXPECT_TRUE(editorState.fontName.empty());
}

TEST(EditorScreen, UsesAllFiftyRowsInTheTallModeAndShowsTheLoadedFile) {
  test::TempDir dir;
  CharSet set{};
  set[GlyphByte(32, 1)] = 0x80;  // only the top left pixel of the blank
  set[GlyphByte(32, 16)] = 0x81;
  const std::string name = dir.File("tall.fnt");
  test::WriteSet(name, set);

  ScriptedMachine sm;
  LoadRomFont(sm.adapter(), kRomFont8x8, 0);
  ASSERT_EQ(sm.adapter().TextRows(), 50);
  StartAndStop(sm, {name});

  // The name goes on at the start of the next row, as every direct write does.
  EXPECT_EQ(sm.RowText(6).substr(50), name.substr(0, 30));
  EXPECT_EQ(sm.RowText(7).substr(0, name.size() - 30), name.substr(30));
  const std::string gridRow1 = "      1  │■       │";
  EXPECT_EQ(Row(sm, 6).substr(0, gridRow1.size()), gridRow1);
  EXPECT_EQ(Row(sm, 21), "      16 │■      ■│");
  EXPECT_EQ(Row(sm, 22), "         └────────┘");
  for (int row = 23; row <= 47; ++row) {
    EXPECT_EQ(Row(sm, row), "") << "row " << row;
    EXPECT_EQ(AttrRow(sm, row), Repeat('t', 80)) << "row " << row;
  }
  EXPECT_EQ(Row(sm, 48), kHelpLine);
  EXPECT_EQ(Row(sm, 49), kRule);
  EXPECT_EQ(Row(sm, 50), kCommandBar);
  EXPECT_EQ(editorState.charSet, set);
  EXPECT_EQ(editorState.fontName, name);
}

TEST(EditorScreen, StatusFieldsShowControlCodesAsGlyphsWithoutActingOnThem) {
  ScriptedMachine sm;
  for (int i = 0; i < 25; ++i) test::Keys(sm, "<PgUp>");  // 32 - 25 = 7, the bell
  StartAndStop(sm);
  EXPECT_EQ(sm.CharAt(5, 56), 7);
  EXPECT_EQ(sm.RowText(5).substr(50, 7), "  7 (\x07)");
  EXPECT_TRUE(sm.speaker.tones.empty());
}

TEST(EditorScreen, ALongNameIsCutAtTheScreensLastCell) {
  ScriptedMachine sm;
  const std::vector<std::uint8_t> pastScreenBefore(sm.state().text + 4000,
                                                   sm.state().text + kTextMemorySize);
  const std::string name = "/no/such/dir/" + Repeat('n', 240);
  sm.PressKey(' ');  // acknowledges the not-found line
  StartAndStop(sm, {name});
  const std::vector<std::uint8_t> pastScreenAfter(sm.state().text + 4000,
                                                  sm.state().text + kTextMemorySize);
  EXPECT_EQ(pastScreenAfter, pastScreenBefore);
  EXPECT_EQ(Row(sm, 1).substr(0, 12), "RU-Dadu 1.00");
  EXPECT_EQ(Row(sm, 25), kCommandBar);
}

}  // namespace
}  // namespace kf
