// Loading and saving font files: the lines for files that cannot be used, and a save that
// never harms the file it replaces.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "editor/editor.h"
#include "editor/font_file_io.h"
#include "tests/editor/editor_test_support.h"

namespace kf {
namespace {

using test::Keys;
using test::ReadBytes;
using test::Row;

// The tests work in a private directory of their own, so names stay short enough for the
// prompt row.
class FontFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
  }
  void TearDown() override { std::filesystem::current_path(oldDir_); }

  int Run(ScriptedMachine& sm, std::vector<std::string> args = {}) {
    return sm.Run(KfeditMain, args, "kfedit");
  }

  test::TempDir dir_;
  std::filesystem::path oldDir_;
};

// Puts another file on one of the process's standard descriptors for as long as it lives.
class Redirect {
 public:
  Redirect(int fd, int replacement) : fd_(fd), saved_(dup(fd)) { dup2(replacement, fd); }
  ~Redirect() {
    dup2(saved_, fd_);
    close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_, saved_;
};

// The other end of a new pseudo-terminal, or -1.
int OpenTerminal(int& master) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  return open(ptsname(master), O_RDWR | O_NOCTTY);
}

std::string ErrorLine(const std::string& text) { return ("ERROR! " + text).substr(0, 80); }

TEST_F(FontFileTest, FilesThatCannotBeLoadedGetTheirLineAndTheEditorGoesOn) {
  test::WriteBytes("short.fnt", std::string(100, 'x'));
  test::WriteBytes("empty.fnt", "");
  test::WriteSet("readonly.fnt", test::PatternSet());
  chmod("readonly.fnt", 0444);
  std::filesystem::create_directory("adir");
  struct Case {
    std::string name, text;
  };
  std::vector<Case> cases = {
      {"missing.fnt", "Font file missing.fnt not found; Press any key..."},
      {"nodir/x.fnt", "Font file nodir/x.fnt not found; Press any key..."},
      // Opened for reading and writing, so a read-only file is not found either.
      {"readonly.fnt", "Font file readonly.fnt not found; Press any key..."},
      {"adir", "Font file adir not found; Press any key..."},
      {"short.fnt", "Font file short.fnt is shorter than 4096 bytes; Press any key..."},
      {"empty.fnt", "Font file empty.fnt is shorter than 4096 bytes; Press any key..."},
  };
  // Opens for writing but fails at the read.
  if (access("/proc/self/mem", R_OK | W_OK) == 0)
    cases.push_back(
        {"/proc/self/mem", "Font file /proc/self/mem could not be read; Press any key..."});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine waiting;
    Run(waiting, {c.name});
    EXPECT_EQ(Row(waiting, 25), ErrorLine(c.text));
    EXPECT_EQ(test::AttrRow(waiting, 25),
              "lllllltttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt");
    // Shown before the status labels and the grid.
    EXPECT_EQ(Row(waiting, 5), "         ┌────────┐");

    ScriptedMachine sm;
    Keys(sm, "<Down>");  // a whole key: its scan code is not read as a command afterwards
    Run(sm, {c.name});
    EXPECT_EQ(Row(sm, 25), "Commands: Copy Goto Load Preview Save Quit");
    EXPECT_EQ(Row(sm, 6), "      1  │        │          Character Set Name :");
    EXPECT_EQ(editorState.charSet, CharSet{});
    EXPECT_TRUE(editorState.fontName.empty());
    EXPECT_FALSE(editorState.quitRequested);
    EXPECT_EQ(editorState.cursorRow, 1);
  }
}

TEST_F(FontFileTest, LoadsTheFirst4096BytesAndSavesThemBack) {
  const CharSet set = test::PatternSet(3);
  test::WriteBytes("long.fnt", test::SetBytes(set) + "trailing bytes");

  ScriptedMachine sm;
  Keys(sm, "S<Alt-D>copy.fnt<Enter>");
  Run(sm, {"long.fnt"});
  EXPECT_EQ(editorState.charSet, set);
  EXPECT_EQ(ReadBytes("copy.fnt"), test::SetBytes(set));
  EXPECT_EQ(editorState.fontName, "copy.fnt");
  EXPECT_EQ(sm.RowText(6).substr(50, 8), "copy.fnt");

  ScriptedMachine again;
  Run(again, {"copy.fnt"});
  EXPECT_EQ(editorState.charSet, set);

  ScriptedMachine blank;
  Keys(blank, "Szero.fnt<Enter>");
  Run(blank);
  EXPECT_EQ(ReadBytes("zero.fnt"), std::string(kFontFileBytes, '\0'));
}

TEST_F(FontFileTest, AFailedSaveGetsItsLineAndKeepsTheOldFileAndTheSet) {
  const std::string old = test::SetBytes(test::PatternSet(9));
  test::WriteBytes("readonly.fnt", old);
  chmod("readonly.fnt", 0444);
  std::filesystem::create_directory("adir");
  struct Case {
    std::string name, shownName, reason;
  };
  // The name gives way in its middle so that the whole line fits the row.
  const Case cases[] = {
      {"readonly.fnt", "re....fnt", "it is read-only"},
      {"nodir/x.fnt", "no...x.fnt", "path not found"},
      {"adir", "adir", "access denied"},
      {"/dev/full", "/dev/full", "disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine waiting;
    Keys(waiting, " S" + c.name + "<Enter>");
    Run(waiting);
    EXPECT_EQ(Row(waiting, 25), "ERROR! Font file " + c.shownName +
                                    " could not be saved: " + c.reason + "; Press any key...");

    ScriptedMachine sm;
    Keys(sm, " S" + c.name + "<Enter>x");
    Run(sm);
    EXPECT_EQ(Row(sm, 25), "Commands: Copy Goto Load Preview Save Quit");
    EXPECT_EQ(editorState.fontName, c.name);
    EXPECT_EQ(editorState.charSet[GlyphByte(32, 1)], 0x80);
  }
  EXPECT_EQ(ReadBytes("readonly.fnt"), old);
  EXPECT_EQ(std::filesystem::directory_iterator("adir"), std::filesystem::directory_iterator());
}

// Only the old file and the editor's own are in the directory afterwards: no half-written
// temporary file is left.
std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FontFileTest, ASaveThatRunsOutOfSpaceLeavesTheOldFileByteForByte) {
  const std::string old = test::SetBytes(test::PatternSet(5));
  test::WriteBytes("font.fnt", old);

  // A file-size limit makes the disk full at 1000 bytes, for this process only.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ScriptedMachine sm;
  Keys(sm, " S<Enter>");
  Run(sm, {"font.fnt"});
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(Row(sm, 25),
            "ERROR! Font file font.fnt could not be saved: disk full; Press any key...");
  EXPECT_EQ(ReadBytes("font.fnt"), old);
  EXPECT_EQ(Names("."), std::vector<std::string>{"font.fnt"});
  EXPECT_NE(editorState.charSet, test::PatternSet(5));  // the edit is still there
}

TEST_F(FontFileTest, ASaveOnAFullFileSystemLeavesTheOldFileByteForByte) {
  std::filesystem::create_directory("full");
  if (mount("tmpfs", "full", "tmpfs", 0, "size=4k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  const std::string old = test::SetBytes(test::PatternSet(6));
  test::WriteBytes("full/font.fnt", old);  // fills the one page

  ScriptedMachine sm;
  Keys(sm, " S<Enter>");
  Run(sm, {"full/font.fnt"});
  const std::string after = ReadBytes("full/font.fnt");
  const std::vector<std::string> names = Names("full");
  umount("full");

  EXPECT_EQ(Row(sm, 25),
            "ERROR! Font file full/font.fnt could not be saved: disk full; Press any key...");
  EXPECT_EQ(after, old);
  EXPECT_EQ(names, std::vector<std::string>{"font.fnt"});
}

TEST_F(FontFileTest, SavingKeepsPermissionBitsOwnerAndSymbolicLinks) {
  const CharSet set = test::PatternSet(1);
  std::string reason;

  test::WriteBytes("private.fnt", "old");
  chmod("private.fnt", 0640);
  ASSERT_TRUE(WriteFontFile("private.fnt", set, reason)) << reason;
  struct stat st {};
  stat("private.fnt", &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes("private.fnt"), test::SetBytes(set));

  std::filesystem::create_directory("fonts");
  test::WriteBytes("fonts/real.fnt", "old");
  std::filesystem::create_symlink("fonts/real.fnt", "link.fnt");
  std::filesystem::create_symlink("../dangling-target.fnt", "fonts/dangling.fnt");
  ASSERT_TRUE(WriteFontFile("link.fnt", set, reason)) << reason;
  ASSERT_TRUE(WriteFontFile("fonts/dangling.fnt", set, reason)) << reason;
  EXPECT_TRUE(std::filesystem::is_symlink("link.fnt"));
  EXPECT_EQ(ReadBytes("fonts/real.fnt"), test::SetBytes(set));
  EXPECT_EQ(ReadBytes("dangling-target.fnt"), test::SetBytes(set));
  EXPECT_TRUE(std::filesystem::is_symlink("fonts/dangling.fnt"));

  const mode_t mask = umask(022);
  ASSERT_TRUE(WriteFontFile("new.fnt", set, reason)) << reason;
  umask(mask);
  stat("new.fnt", &st);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  if (geteuid() == 0) {
    test::WriteBytes("theirs.fnt", "old");
    ASSERT_EQ(chown("theirs.fnt", 1234, 5678), 0);
    ASSERT_TRUE(WriteFontFile("theirs.fnt", set, reason)) << reason;
    stat("theirs.fnt", &st);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
  std::vector<std::string> expected = {"dangling-target.fnt", "fonts", "link.fnt", "new.fnt",
                                       "private.fnt"};
  if (geteuid() == 0) expected.push_back("theirs.fnt");
  EXPECT_EQ(Names("."), expected);
  EXPECT_EQ(Names("fonts"), (std::vector<std::string>{"dangling.fnt", "real.fnt"}));
}

TEST_F(FontFileTest, TheEmptyNameUsesStandardInputAndOutputUnlessTheyAreTheTerminal) {
  const CharSet set = test::PatternSet(2);
  test::WriteSet("input.fnt", set);
  const int in = open("input.fnt", O_RDONLY);
  const int out = open("output.fnt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  {
    const Redirect input(STDIN_FILENO, in);
    const Redirect output(STDOUT_FILENO, out);
    ScriptedMachine sm;
    // Load with an empty name, then Save with an empty name.
    Keys(sm, "L<Enter>S<Enter>");
    Run(sm);
  }
  close(in);
  close(out);
  EXPECT_EQ(editorState.charSet, set);
  EXPECT_EQ(ReadBytes("output.fnt"), test::SetBytes(set));

  // Assertions wait until the standard descriptors are back, so their messages are seen.
  int master = -1;
  const int terminal = OpenTerminal(master);
  if (terminal < 0) GTEST_SKIP() << "no pseudo-terminal";
  ScriptedMachine load, save;
  {
    const Redirect input(STDIN_FILENO, terminal);
    const Redirect output(STDOUT_FILENO, terminal);
    Keys(load, "L<Enter>");
    Run(load);
    Keys(save, "S<Enter>");
    Run(save);
  }
  close(terminal);
  close(master);
  EXPECT_EQ(Row(load, 25), "ERROR! Font file  not found; Press any key...");
  EXPECT_EQ(Row(save, 25),
            "ERROR! Font file  could not be saved: it is the terminal; Press any key...");
}

// The could-not-be-saved line gives way in the middle of the name, then of the reason, so the
// instruction at its end is always on the screen.
TEST_F(FontFileTest, TheCouldNotBeSavedLineAlwaysEndsWithItsInstruction) {
  ScriptedMachine longName;
  Keys(longName, "Sa-long-directory-name/and-another-one/my-font.fnt<Enter>");
  Run(longName);
  EXPECT_EQ(Row(longName, 25),
            "ERROR! Font file a-...t.fnt could not be saved: path not found; Press any key...");

  // A terminal named by its path: both the name and the reason are too long to fit whole.
  int master = -1;
  const int terminal = OpenTerminal(master);
  if (terminal < 0) GTEST_SKIP() << "no pseudo-terminal";
  const std::string name = ptsname(master);  // /dev/pts/N
  ScriptedMachine sm;
  Keys(sm, "S" + name + "<Enter>");
  Run(sm);
  close(terminal);
  close(master);
  const std::string shownName = "/d..." + name.substr(name.size() - 4);
  EXPECT_EQ(Row(sm, 25), "ERROR! Font file " + shownName +
                             " could not be saved: it i...terminal; Press any key...");
}

}  // namespace
}  // namespace kf
