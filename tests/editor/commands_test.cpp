// The prompted commands Copy, Goto, Load and Save.
#include <unistd.h>

#include "editor/editor.h"
#include "tests/editor/editor_test_support.h"

namespace kf {
namespace {

using test::Keys;
using test::Row;

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    test::WriteSet("a.fnt", set_);
    test::WriteSet("b.fnt", other_);
  }
  void TearDown() override { std::filesystem::current_path(oldDir_); }

  // Starts the editor on a.fnt with `keys`; the script runs out at the next key read.
  void Run(const std::string& keys) {
    Keys(sm_, keys);
    sm_.Run(KfeditMain, {"a.fnt"}, "kfedit");
  }

  // The grid as it shows the glyph of `code` of `set`.
  static std::vector<std::string> GridOf(const CharSet& set, std::uint8_t code) {
    std::vector<std::string> rows;
    for (int r = 1; r <= kBytesPerGlyph; ++r) {
      std::string row;
      for (int c = 1; c <= kGlyphWidth; ++c)
        row += (set[GlyphByte(code, r)] & PixelBit(c)) ? '\xFE' : ' ';
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> Grid() const {
    std::vector<std::string> rows;
    for (int r = 1; r <= kBytesPerGlyph; ++r) rows.push_back(sm_.RowText(r + 5).substr(10, 8));
    return rows;
  }
  std::string Status(int row) const { return sm_.RowText(row).substr(50); }

  test::TempDir dir_;
  std::filesystem::path oldDir_;
  const CharSet set_ = test::PatternSet(11);
  const CharSet other_ = test::PatternSet(99);
  ScriptedMachine sm_;
};

const char* const kCommandBar = "Commands: Copy Goto Load Preview Save Quit";

TEST_F(CommandsTest, CopyChangesOnlyTheTargetGlyph) {
  Run("C<Alt-D>65<Enter>97<Enter>");
  CharSet expected = set_;
  for (int i = 0; i < kBytesPerGlyph; ++i) expected[1552 + i] = set_[1040 + i];
  EXPECT_EQ(editorState.charSet, expected);
  EXPECT_EQ(editorState.currentChar, 32);
  EXPECT_EQ(Grid(), GridOf(set_, 32));
  EXPECT_EQ(Row(sm_, 25), kCommandBar);
  EXPECT_EQ(editorState.copyFrom, 65);
  EXPECT_EQ(editorState.copyTo, 97);
}

TEST_F(CommandsTest, CopyOntoTheCurrentCharacterShowsItAtOnce) {
  Run("C<Alt-D>65<Enter>32<Enter>");
  EXPECT_EQ(Grid(), GridOf(set_, 65));
  EXPECT_EQ(editorState.charSet[GlyphByte(32, 1)], set_[GlyphByte(65, 1)]);
}

TEST_F(CommandsTest, CopyOffersTheCurrentCharacterAndThePreviousTarget) {
  // Enter on the offered source copies from the current character; the second Copy offers
  // the target of the first.
  Run("G65<Enter>C<Enter>97<Enter>C<Alt-D>66<Enter>");
  CharSet expected = set_;
  for (int i = 0; i < kBytesPerGlyph; ++i) expected[1552 + i] = set_[1040 + i];
  EXPECT_EQ(editorState.charSet, expected);
  EXPECT_EQ(Row(sm_, 25), "Copy To Character # (0-255):97·");
  // Fields in the editor's colours: light grey on blue.
  EXPECT_EQ(test::AttrRow(sm_, 25).substr(0, 31), test::Repeat('l', 28) + "ttt");
}

TEST_F(CommandsTest, CopyOfAGlyphOntoItselfChangesNothing) {
  Run("C<Enter>32<Enter>");
  EXPECT_EQ(editorState.charSet, set_);
}

TEST_F(CommandsTest, EscapeEndsCopyAtEitherPrompt) {
  Run("C<Esc>");
  EXPECT_EQ(Row(sm_, 25), kCommandBar);
  EXPECT_EQ(editorState.charSet, set_);

  ScriptedMachine second;
  Keys(second, "C<Alt-D>65<Enter>97<Esc>");
  second.Run(KfeditMain, {"a.fnt"}, "kfedit");
  EXPECT_EQ(editorState.charSet, set_);
  EXPECT_EQ(editorState.copyFrom, 65);  // kept though the command was given up
  EXPECT_EQ(editorState.copyTo, 0);
  EXPECT_EQ(Row(second, 25), kCommandBar);
}

TEST_F(CommandsTest, GotoMakesTheNumberCurrentAndAnEmptyFieldGoesToZero) {
  Run("<Down><Right>G200<Enter>");
  EXPECT_EQ(editorState.currentChar, 200);
  EXPECT_EQ(Grid(), GridOf(set_, 200));
  EXPECT_EQ(Status(5).substr(0, 7), "200 (\xC8)");
  EXPECT_EQ(Status(7).substr(0, 4), "2, 2");
  EXPECT_EQ(Row(sm_, 25), kCommandBar);

  ScriptedMachine empty;
  Keys(empty, "G<Enter>");
  empty.Run(KfeditMain, {"a.fnt"}, "kfedit");
  EXPECT_EQ(editorState.currentChar, 0);

  ScriptedMachine escape;
  Keys(escape, "G9<Esc>");
  escape.Run(KfeditMain, {"a.fnt"}, "kfedit");
  EXPECT_EQ(editorState.currentChar, 32);
}

TEST_F(CommandsTest, LoadShowsTheNewGlyphAtOnce) {
  Run("<PgDn>Lb.fnt<Enter>");
  EXPECT_EQ(editorState.charSet, other_);
  EXPECT_EQ(Grid(), GridOf(other_, 33));
  EXPECT_EQ(Status(6).substr(0, 5), "b.fnt");
  EXPECT_EQ(Row(sm_, 25), kCommandBar);
}

TEST_F(CommandsTest, ALoadThatFailsKeepsTheSetAndTheName) {
  Run(" Lmissing.fnt<Enter>");
  EXPECT_EQ(Row(sm_, 25), "ERROR! Font file missing.fnt not found; Press any key...");

  ScriptedMachine after;
  Keys(after, " Lmissing.fnt<Enter>xS");
  after.Run(KfeditMain, {"a.fnt"}, "kfedit");
  EXPECT_EQ(editorState.fontName, "a.fnt");
  EXPECT_EQ(editorState.charSet[GlyphByte(32, 1)], set_[GlyphByte(32, 1)] ^ 0x80);
  // The name field shows the old name in full again, and Save offers it.
  EXPECT_EQ(Status(6).substr(0, 12), "a.fnt       ");
  EXPECT_EQ(
      Row(after, 25), "Save:a.fnt" + [] {
        std::string dots;
        for (int i = 0; i < 45; ++i) dots += "·";
        return dots;
      }());
}

TEST_F(CommandsTest, EscapeAtLoadKeepsTheName) {
  Run("L<Esc>S");
  EXPECT_EQ(editorState.fontName, "a.fnt");
  EXPECT_EQ(editorState.charSet, set_);
  EXPECT_EQ(Row(sm_, 25).substr(0, 10), "Save:a.fnt");
}

TEST_F(CommandsTest, EscapeAtSaveWritesNothing) {
  Run(" S<Alt-D>new.fnt<Esc>");
  EXPECT_FALSE(std::filesystem::exists("new.fnt"));
  EXPECT_EQ(test::ReadBytes("a.fnt"), test::SetBytes(set_));
  EXPECT_EQ(editorState.fontName, "a.fnt");
  EXPECT_EQ(Row(sm_, 25), kCommandBar);
}

TEST_F(CommandsTest, SaveWritesUnderTheNameTypedAndShowsIt) {
  Run(" S<Alt-D>new.fnt<Enter>");
  CharSet edited = set_;
  edited[GlyphByte(32, 1)] ^= 0x80;
  EXPECT_EQ(test::ReadBytes("new.fnt"), test::SetBytes(edited));
  EXPECT_EQ(test::ReadBytes("a.fnt"), test::SetBytes(set_));
  EXPECT_EQ(Status(6).substr(0, 7), "new.fnt");
  EXPECT_EQ(Row(sm_, 25), kCommandBar);
}

}  // namespace
}  // namespace kf
