#include "platform/adapterfile/adapter_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/adapter/adapter.h"
#include "platform/adapter/card_lock.h"
#include "platform/adapter/card_restorer.h"
#include "tests/support/temp_dir.h"

namespace kf {
namespace {

class AdapterFile : public ::testing::Test {
 protected:
  std::unique_ptr<MappedAdapter> Open() { return MappedAdapter::Open(path_, warnings_, error_); }
  // In a forked child: the card as a program of its own maps it, holding its lock.
  std::unique_ptr<MappedAdapter> OpenAndLock() {
    auto own = Open();
    if (own) own->Card().Lock()->Acquire();
    return own;
  }
  test::TempDir temp_{"kf-adapter"};
  std::string dir_ = temp_.String(), path_ = temp_.File("adapter"), error_;
  std::ostringstream warnings_;
};

TEST_F(AdapterFile, AMissingFileIsCreatedPrivateAsAFreshVga) {
  auto mapped = Open();
  ASSERT_TRUE(mapped) << error_;
  Adapter a(mapped->State());
  EXPECT_EQ(a.Kind(), AdapterKind::kVga);
  EXPECT_EQ(a.VideoMode(), 3);
  EXPECT_TRUE(warnings_.str().empty());
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AdapterFile, StateOutlivesTheMappingAndIsSharedBetweenMappings) {
  {
    auto first = Open();
    auto second = Open();
    ASSERT_TRUE(first && second);
    Adapter(first->State()).PutCell(3, 4, 'K', 0x1E);
    EXPECT_EQ(Adapter(second->State()).CharAt(3, 4), 'K');
  }
  auto again = Open();
  ASSERT_TRUE(again);
  EXPECT_EQ(Adapter(again->State()).AttrAt(3, 4), 0x1E);
}

TEST_F(AdapterFile, AnInvalidFileIsReplacedByAFreshAdapterWithAMessage) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string wrongMagic(sizeof(AdapterState), '\0');
  auto older = std::make_unique<AdapterState>();
  InitialiseAdapterState(*older, AdapterKind::kVga);
  older->version = kAdapterVersion - 1;  // a card file of the layout before this one
  const std::string olderBytes(reinterpret_cast<const char*>(older.get()), sizeof *older);
  const Case cases[] = {{"empty-ish", "x"},
                        {"truncated", std::string(1000, 'K')},
                        {"wrong magic", wrongMagic},
                        {"older version", olderBytes},
                        {"too long", std::string(sizeof(AdapterState) + 5, 'A')}};
  for (const Case& c : cases) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.bytes;
    chmod(path_.c_str(), 0600);
    warnings_.str("");
    auto mapped = Open();
    ASSERT_TRUE(mapped) << c.what << ": " << error_;
    EXPECT_NE(warnings_.str().find("starting a freshly powered VGA"), std::string::npos) << c.what;
    EXPECT_EQ(ValidateAdapterState(mapped->State()), "") << c.what;
    EXPECT_EQ(Adapter(mapped->State()).CharAt(0, 0), ' ');
  }
}

TEST_F(AdapterFile, RefusesASymbolicLinkAndAFileOthersCouldHavePlanted) {
  const std::string target = dir_ + "/elsewhere";
  std::ofstream(target) << "do not touch";
  ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
  EXPECT_FALSE(Open());
  EXPECT_NE(error_.find("symbolic link"), std::string::npos);
  std::ifstream in(target);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "do not touch");

  unlink(path_.c_str());
  { auto created = Open(); }
  chmod(path_.c_str(), 0666);
  EXPECT_FALSE(Open());
  EXPECT_NE(error_.find("refusing"), std::string::npos);

  if (geteuid() == 0) {  // only root can hand a file to another user
    chmod(path_.c_str(), 0600);
    ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(Open());
    EXPECT_NE(error_.find("another user"), std::string::npos);
  }
}

TEST_F(AdapterFile, RefusesAFileWithOtherNames) {
  { auto created = Open(); }
  const std::string other = dir_ + "/other-name";
  ASSERT_EQ(link(path_.c_str(), other.c_str()), 0);
  EXPECT_FALSE(Open());
  EXPECT_NE(error_.find("hard links"), std::string::npos) << error_;
  unlink(other.c_str());
  EXPECT_TRUE(Open()) << error_;
}

// The private directory is judged as it is opened: not through a link, the user's own, closed
// to everyone else.
TEST_F(AdapterFile, ThePrivateDirectoryIsCheckedAsOpened) {
  const std::string runtime = dir_ + "/run", kfont = runtime + "/kfont", real = dir_ + "/real";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
  unsetenv("KF_ADAPTER");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  struct Case {
    const char* what;
    void (*prepare)(const std::string& kfont, const std::string& real);
  };
  const Case cases[] = {
      {"a symbolic link to a private directory",
       [](const std::string& k, const std::string& r) {
         ASSERT_EQ(symlink(r.c_str(), k.c_str()), 0);
       }},
      {"a directory others can read",
       [](const std::string& k, const std::string&) { ASSERT_EQ(mkdir(k.c_str(), 0750), 0); }},
      {"another user's directory",
       [](const std::string& k, const std::string&) {
         ASSERT_EQ(mkdir(k.c_str(), 0700), 0);
         ASSERT_EQ(chown(k.c_str(), 4242, 4242), 0);
       }},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's directory" && geteuid() != 0) continue;
    c.prepare(kfont, real);
    std::string error;
    EXPECT_FALSE(MappedAdapter::OpenUsers(warnings_, error)) << c.what;
    EXPECT_NE(error.find("not a private directory"), std::string::npos) << c.what << ": " << error;
    struct stat st {};
    EXPECT_NE(stat((real + "/adapter").c_str(), &st), 0) << c.what;
    if (unlink(kfont.c_str()) != 0) rmdir(kfont.c_str());
  }
  ASSERT_EQ(mkdir(kfont.c_str(), 0700), 0);
  std::string error;
  EXPECT_TRUE(MappedAdapter::OpenUsers(warnings_, error)) << error;
  unsetenv("XDG_RUNTIME_DIR");
}

// True when `fd` has a byte to read within `ms`.
bool Readable(int fd, int ms) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, ms) == 1;
}

TEST_F(AdapterFile, TheCardLockKeepsProgramsApart) {
  auto mapped = Open();
  ASSERT_TRUE(mapped);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  Adapter card = mapped->Card();
  card.Lock()->Acquire();
  const pid_t child = fork();
  if (child == 0) {
    auto own = OpenAndLock();
    (void)!write(pipeFds[1], "g", 1);
    _exit(0);
  }
  EXPECT_FALSE(Readable(pipeFds[0], 300)) << "the lock was taken twice";
  card.Lock()->Release();
  EXPECT_TRUE(Readable(pipeFds[0], 20000)) << "the lock was not handed on";
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// The child above died holding the lock; so does this one, and the next taker goes on.
TEST_F(AdapterFile, ALockWhoseHolderDiedIsTakenOver) {
  auto mapped = Open();
  ASSERT_TRUE(mapped);
  const pid_t child = fork();
  if (child == 0) {
    auto own = OpenAndLock();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_NE(mapped->State().lockWord, 0u);
  alarm(60);  // a hang here fails the test instead of the run
  Adapter card = mapped->Card();
  card.Lock()->Acquire();
  card.Lock()->Release();
  alarm(0);
  EXPECT_EQ(mapped->State().lockWord, 0u);
}

// A lock word held in the name of a process that lives but is not the holder: process 1, a
// process id now used by another process, an id no process can have. Each is taken over.
TEST_F(AdapterFile, ALockNamingALiveProcessThatIsNotItsHolderIsTakenOver) {
  auto mapped = Open();
  ASSERT_TRUE(mapped);
  int alive[2];
  ASSERT_EQ(pipe(alive), 0);
  const pid_t other = fork();
  if (other == 0) {  // lives until the test closes its end, or ends
    close(alive[1]);
    char byte;
    (void)!read(alive[0], &byte, 1);
    _exit(0);
  }
  close(alive[0]);
  constexpr std::uint64_t kOtherStart = std::uint64_t{1} << 32;
  const struct {
    const char* what;
    std::uint64_t holder;
  } cases[] = {{"process 1", LockHolderFor(1) ^ kOtherStart},
               {"a reused process id", LockHolderFor(other) ^ kOtherStart},
               {"no process id", 0xFFFF'FFFF}};
  for (const auto& c : cases) {
    mapped->State().lockWord = 1;
    mapped->State().lockHolder = c.holder;
    alarm(60);  // a hang here fails the test instead of the run
    Adapter card = mapped->Card();
    card.Lock()->Acquire();
    EXPECT_NE(mapped->State().lockHolder, c.holder) << c.what;
    card.Lock()->Release();
    alarm(0);
    EXPECT_EQ(mapped->State().lockWord, 0u) << c.what;
    EXPECT_EQ(mapped->State().lockHolder, 0u) << c.what;
  }
  close(alive[1]);
  waitpid(other, nullptr, 0);
}

// From a signal handler the card is put back without the lock: here another program holds it
// (the handler must not wait for it, nor free it), and what that program wrote stays.
TEST_F(AdapterFile, ASignalPutsBackWhatThisProgramChangedAndLeavesTheLockAlone) {
  auto mapped = Open();
  ASSERT_TRUE(mapped);
  Adapter card = mapped->Card();
  const std::uint8_t before = card.CharAt(0, 1);
  CardRestorer restorer(card, {CardRestorer::Everything()});
  card.PutCell(0, 0, 'K', 0x1E);
  card.PutCell(0, 1, 'L', 0x1E);
  int held[2], done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t other = fork();
  if (other == 0) {  // holds the lock until the test closes its end, or ends
    close(done[1]);
    auto own = OpenAndLock();
    Adapter(own->State()).PutCell(0, 0, 'O', 0x2F);
    (void)!write(held[1], "h", 1);
    char byte;
    (void)!read(done[0], &byte, 1);
    _exit(0);
  }
  ASSERT_TRUE(Readable(held[0], 20000));
  const std::uint64_t holder = mapped->State().lockHolder;
  alarm(60);
  CardRestorer::PutBackOnSignal(&restorer);
  alarm(0);
  EXPECT_NE(mapped->State().lockWord, 0u);
  EXPECT_EQ(mapped->State().lockHolder, holder);
  EXPECT_EQ(card.CharAt(0, 0), 'O') << "another program's cell stays";
  EXPECT_EQ(card.CharAt(0, 1), before) << "this program's cell is put back";
  close(done[1]);
  waitpid(other, nullptr, 0);
  close(done[0]);
  close(held[0]);
  close(held[1]);
}

TEST_F(AdapterFile, DefaultLocationIsAPrivateDirectory) {
  const std::string runtime = dir_ + "/run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  unsetenv("KF_ADAPTER");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string error;
  EXPECT_EQ(AdapterFilePath(error), runtime + "/kfont/adapter");
  struct stat st {};
  ASSERT_EQ(stat((runtime + "/kfont").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  chmod((runtime + "/kfont").c_str(), 0777);  // a directory others can write to is no place for it
  EXPECT_EQ(AdapterFilePath(error), "");
  EXPECT_NE(error.find("private"), std::string::npos);

  setenv("KF_ADAPTER", path_.c_str(), 1);
  EXPECT_EQ(AdapterFilePath(error), path_);
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kf
