// The command loop's single-key commands and the Quit question.
#include "editor/editor.h"
#include "tests/editor/editor_test_support.h"

namespace kf {
namespace {

using test::Keys;
using test::Row;

std::string Times(int count, const std::string& key) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += key;
  return keys;
}

struct MoveCase {
  const char* what;
  std::string keys;
  int row, col, code;
  const char* status;  // the cursor position field, columns 51 to 54
};

TEST(EditorLoop, MovesAndPagesWrapAround) {
  const MoveCase cases[] = {
      {"up from row 1", "<Up>", 16, 1, 32, "1,16"},
      {"down from row 16", "<Up><Down>", 1, 1, 32, "1, 1"},
      {"down", "<Down><Down>", 3, 1, 32, "1, 3"},
      {"left from column 1", "<Left>", 1, 8, 32, "8, 1"},
      {"right from column 8", "<Left><Right>", 1, 1, 32, "1, 1"},
      {"page up from 0", Times(33, "<PgUp>"), 1, 1, 255, "1, 1"},
      {"page down from 255", Times(33, "<PgUp>") + "<PgDn>", 1, 1, 0, "1, 1"},
      {"paging keeps the cursor", "<Down><Right><PgDn>", 2, 2, 33, "2, 2"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMachine sm;
    Keys(sm, c.keys);
    sm.Run(KfeditMain, {}, "kfedit");
    EXPECT_EQ(editorState.cursorRow, c.row);
    EXPECT_EQ(editorState.cursorCol, c.col);
    EXPECT_EQ(editorState.currentChar, c.code);
    EXPECT_EQ(sm.RowText(7).substr(50, 4), c.status);
    EXPECT_EQ(sm.CharAt(5, 56), c.code);
    // The hardware cursor is back on the cursor pixel for the next key.
    EXPECT_EQ(sm.adapter().CursorRow() + 1, c.row + 5);
    EXPECT_EQ(sm.adapter().CursorCol() + 1, c.col + 10);
    EXPECT_EQ(editorState.charSet, CharSet{});
  }
}

TEST(EditorLoop, SpaceTogglesThePixelUnderTheCursor) {
  ScriptedMachine sm;
  // Character 65, row 3, column 2: bit 6 of byte 16 * 65 + 2.
  Keys(sm, Times(33, "<PgDn>") + "<Down><Down><Right> ");
  sm.Run(KfeditMain, {}, "kfedit");
  CharSet expected{};
  expected[1042] = 0x40;
  EXPECT_EQ(editorState.charSet, expected);
  EXPECT_EQ(Row(sm, 8), "      3  │ ■      │");
  EXPECT_EQ(sm.RowText(7).substr(50, 4), "2, 3");

  ScriptedMachine again;
  Keys(again, Times(33, "<PgDn>") + "<Down><Down><Right>  ");
  again.Run(KfeditMain, {}, "kfedit");
  EXPECT_EQ(editorState.charSet, CharSet{});
  EXPECT_EQ(again.CharAt(8, 12), ' ');

  ScriptedMachine corners;
  Keys(corners, Times(33, "<PgDn>") + " <Up><Left> ");
  corners.Run(KfeditMain, {}, "kfedit");
  EXPECT_EQ(editorState.charSet[1040], 0x80);
  EXPECT_EQ(editorState.charSet[1055], 0x01);
  EXPECT_EQ(corners.CharAt(6, 11), 254);
  EXPECT_EQ(corners.CharAt(21, 18), 254);
}

TEST(EditorLoop, KeysWithoutAMeaningDoNothing) {
  ScriptedMachine quiet;
  quiet.Run(KfeditMain, {}, "kfedit");
  const test::ScreenShot before = test::TakeScreenShot(quiet);

  ScriptedMachine sm;
  Keys(sm, "<Esc><Enter><Home><End><F1><Tab><Del>x1");
  sm.Run(KfeditMain, {}, "kfedit");
  EXPECT_EQ(test::TakeScreenShot(sm), before);
  EXPECT_EQ(editorState.currentChar, 32);
  EXPECT_TRUE(sm.speaker.tones.empty());
}

TEST(EditorLoop, LowerCaseLettersWorkLikeCapitals) {
  struct {
    const char* key;
    int row;
    const char* shows;
  } cases[] = {
      {"c", 25, "Copy From Character # (0-255):32"},
      {"g", 25, "Goto Character # (0-255):"},
      {"l", 25, "Load:"},
      {"s", 25, "Save:"},
      {"q", 25, "Quit: Are you sure? (Y/N)"},
      {"p", 24, "Press any key to continue..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ScriptedMachine sm;
    Keys(sm, c.key);
    sm.Run(KfeditMain, {}, "kfedit");
    // The pad characters of an open field are the middle dots.
    std::string row = Row(sm, c.row);
    while (row.size() >= 2 && row.substr(row.size() - 2) == "·") row.erase(row.size() - 2);
    EXPECT_EQ(row, c.shows);
  }
}

TEST(EditorLoop, QuitAsksAndOnlyYesOrNoAnswers) {
  ScriptedMachine sm;
  // A key without a character is no answer even when its scan code reads as "Y".
  Keys(sm, "qx<Esc><Enter><Down>");
  sm.PressExtended('Y');
  sm.Run(KfeditMain, {}, "kfedit");
  EXPECT_EQ(Row(sm, 25), "Quit: Are you sure? (Y/N)");
  EXPECT_EQ(test::AttrRow(sm, 25).substr(0, 25), "lllll" + test::Repeat('t', 20));
  EXPECT_EQ(sm.adapter().CursorCol() + 1, 27);
  EXPECT_FALSE(editorState.quitRequested);

  ScriptedMachine no;
  Keys(no, "qN");
  no.Run(KfeditMain, {}, "kfedit");
  EXPECT_EQ(Row(no, 25), "Commands: Copy Goto Load Preview Save Quit");
  EXPECT_FALSE(editorState.quitRequested);

  ScriptedMachine yes;
  Keys(yes, "<Down> QnQy");
  EXPECT_EQ(yes.Run(KfeditMain, {}, "kfedit"), 0);
  EXPECT_TRUE(editorState.quitRequested);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Row(yes, row), "") << "row " << row;
    EXPECT_EQ(test::AttrRow(yes, row), test::Repeat('t', 80)) << "row " << row;
  }
  EXPECT_EQ(yes.adapter().Bda16(kBdaCursorShape), 0x0607);
  EXPECT_TRUE(yes.host.console.empty());
}

TEST(EditorLoop, CtrlBreakAtTheKeyReadEndsTheProgramAtOnce) {
  ScriptedMachine sm;
  Keys(sm, "<Down>");
  sm.PressEvent(KeyEvent::Break());
  EXPECT_EQ(sm.Run(KfeditMain, {}, "kfedit"), 255);
  // No shut-down: the editor screen stays, with the caret and C where the cursor stood.
  EXPECT_EQ(sm.RowText(7).substr(10, 2), "^C");
  EXPECT_EQ(Row(sm, 25), "Commands: Copy Goto Load Preview Save Quit");
}

}  // namespace
}  // namespace kf
