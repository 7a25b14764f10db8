// The save in a world of other users: links they planted in shared directories, files they
// swap in while a save runs, and files that must keep their links when the write fails.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>

#include "editor/editor.h"
#include "editor/font_file_io.h"
#include "tests/editor/editor_test_support.h"

namespace kf {
namespace {

using test::Keys;
using test::ReadBytes;
using test::Row;

// Throwaway users with no account; only root can act as them.
constexpr uid_t kOtherUser = 54321;
constexpr uid_t kThirdUser = 54322;

class SafeSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    chmod(dir_.Path().c_str(), 0755);  // other users may pass through
  }
  void TearDown() override { std::filesystem::current_path(oldDir_); }

  static void MakeDirectory(const std::string& name, mode_t mode, uid_t owner = 0) {
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
    ASSERT_EQ(chmod(name.c_str(), mode), 0);  // the umask would drop bits of mkdir's mode
    ASSERT_EQ(chown(name.c_str(), owner, owner), 0);
  }
  static void MakeLink(const std::string& target, const std::string& name, uid_t owner) {
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    ASSERT_EQ(lchown(name.c_str(), owner, owner), 0);
  }

  test::TempDir dir_;
  std::filesystem::path oldDir_;
};

bool IsRoot() { return geteuid() == 0; }

// The save's temporary files are the only hidden files these tests make.
std::vector<std::string> TempFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename());
  return names;
}

TEST_F(SafeSaveTest, LinksOfOtherUsersInStickySharedDirectoriesAreNotFollowed) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to make links of other users";
  const std::string old = test::SetBytes(test::PatternSet(4));
  const CharSet set = test::PatternSet(8);
  MakeDirectory("tmp", 01777);                   // like /tmp
  MakeDirectory("theirtmp", 01777, kOtherUser);  // sticky, but the link's owner owns it
  MakeDirectory("open", 0777);                   // world-writable but not sticky
  struct Case {
    std::string link, target;
    uid_t owner;
    bool followed;
  };
  const Case cases[] = {
      {"tmp/theirs.fnt", "../victim.fnt", kOtherUser, false},
      {"tmp/dangling.fnt", "../created.fnt", kOtherUser, false},
      {"tmp/third.fnt", "../third-victim.fnt", kThirdUser, false},
      {"tmp/mine.fnt", "../mine-target.fnt", 0, true},
      {"theirtmp/owners.fnt", "../owners-target.fnt", kOtherUser, true},
      {"open/theirs.fnt", "../open-target.fnt", kOtherUser, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string target = std::filesystem::path(c.link).parent_path() / c.target;
    if (c.target != "../created.fnt") test::WriteBytes(target, old);
    MakeLink(c.target, c.link, c.owner);
    std::string reason;
    EXPECT_EQ(WriteFontFile(c.link, set, reason), c.followed) << reason;
    EXPECT_TRUE(std::filesystem::is_symlink(c.link));
    if (c.followed) {
      EXPECT_EQ(ReadBytes(target), test::SetBytes(set));
    } else {
      EXPECT_EQ(reason, "not your link");
      if (c.target == "../created.fnt")
        EXPECT_FALSE(std::filesystem::exists(target));
      else
        EXPECT_EQ(ReadBytes(target), old);
    }
  }
  EXPECT_TRUE(TempFilesIn("tmp").empty());

  // The editor says so on the prompt row and goes on.
  ScriptedMachine waiting, sm;
  Keys(waiting, " Stmp/theirs.fnt<Enter>");
  waiting.Run(KfeditMain, {}, "kfedit");
  EXPECT_EQ(Row(waiting, 25),
            "ERROR! Font file tm...rs.fnt could not be saved: not your link; Press any key...");
  Keys(sm, " Stmp/theirs.fnt<Enter>x<PgDn>");
  sm.Run(KfeditMain, {}, "kfedit");
  EXPECT_EQ(Row(sm, 25), "Commands: Copy Goto Load Preview Save Quit");
  EXPECT_EQ(editorState.currentChar, 33);
  EXPECT_EQ(ReadBytes("victim.fnt"), old);
}

// A failure in the middle of an in-place write: the file size limit lets 1000 bytes through.
int SaveUnderSizeLimit(const std::string& name, const CharSet& set, std::string& reason) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved_ok = WriteFontFile(name, set, reason);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  return saved_ok;
}

TEST_F(SafeSaveTest, AFileWithSeveralLinksIsWrittenInPlaceAndAFailedWriteLeavesItsOldBytes) {
  const CharSet set = test::PatternSet(2);
  std::string reason;
  test::WriteBytes("a.fnt", "old bytes");
  ASSERT_EQ(link("a.fnt", "b.fnt"), 0);
  struct stat before {
  }, after{};
  stat("a.fnt", &before);
  ASSERT_TRUE(WriteFontFile("a.fnt", set, reason)) << reason;
  stat("a.fnt", &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(ReadBytes("b.fnt"), test::SetBytes(set));

  // The new bytes do not all fit: the old ones are back, length and all.
  const std::string old(100, 'o');
  test::WriteBytes("c.fnt", old);
  ASSERT_EQ(link("c.fnt", "d.fnt"), 0);
  EXPECT_FALSE(SaveUnderSizeLimit("c.fnt", set, reason));
  EXPECT_EQ(reason, "disk full");
  EXPECT_EQ(ReadBytes("d.fnt"), old);
  EXPECT_TRUE(TempFilesIn(".").empty());
}

// Acts as `uid` from here on, as setpriv does.
bool BecomeUser(uid_t uid) {
  return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

// Puts a file of its own in the place of every temporary file of `base` that it sees.
[[noreturn]] void SwapInFiles(const std::string& dir, const std::string& base) {
  const std::string prefix = "." + base + ".";
  const std::string bait = dir + "/bait";
  const std::string evil(kFontFileBytes, 'E');
  for (;;) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) _exit(1);
    while (const dirent* entry = readdir(d)) {
      if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
      const int fd = open(bait.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0) continue;
      (void)!write(fd, evil.data(), evil.size());
      close(fd);
      rename(bait.c_str(), (dir + "/" + entry->d_name).c_str());
    }
    closedir(d);
  }
}

TEST_F(SafeSaveTest, AFileSwappedInDuringTheSaveIsNeverReportedAsSaved) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to act as another user";
  constexpr int kRounds = 3000;
  constexpr auto kTimeLimit = std::chrono::seconds(20);
  MakeDirectory("shared", 0777);  // writable by both, not sticky: names can be replaced
  const std::string target = "shared/font.fnt";
  test::WriteBytes(target, "old");
  const std::string shared = std::filesystem::absolute("shared");

  const pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    if (!BecomeUser(kOtherUser)) _exit(1);
    SwapInFiles(shared, "font.fnt");
  }
  int rounds = 0, saved = 0, refused = 0, wrongButReported = 0;
  const auto start = std::chrono::steady_clock::now();
  for (; rounds < kRounds && std::chrono::steady_clock::now() - start < kTimeLimit; ++rounds) {
    const CharSet set = test::PatternSet(static_cast<std::uint8_t>(rounds));
    std::string reason;
    if (!WriteFontFile(target, set, reason)) {
      ++refused;
      EXPECT_EQ(reason, "replaced midway");
      continue;
    }
    ++saved;
    if (ReadBytes(target) != test::SetBytes(set)) ++wrongButReported;
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  std::cout << rounds << " saves: " << saved << " saved, " << refused
            << " refused as replaced midway, " << wrongButReported
            << " reported as saved with another user's file in place\n";
  EXPECT_EQ(wrongButReported, 0);
}

}  // namespace
}  // namespace kf
