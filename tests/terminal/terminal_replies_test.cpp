// The terminal's answers to the start-up queries, on a pseudo-terminal of our own: a reply that
// comes late and in pieces is no key, replies still owed when a program ends never reach the
// shell, xterm's meta-sends-Escape mode is set while a program runs and put back as it was
// found, and the terminal's name picks how sixel display mode is sent.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/adapterfile/adapter_file.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/pty_child.h"
#include "video/video_services.h"

namespace kf {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);  // for a loaded machine
constexpr int kRows = 30, kCols = 100;
constexpr std::string_view kAttributesQuery = "\x1b[c", kVersionQuery = "\x1b[>q",
                           kModeQuery = "\x1b[?1036$p", kCellSizeQuery = "\x1b[16t",
                           kKittyQuery = "\x1b_Gi=31,";
constexpr std::string_view kMetaOn = "\x1b[?1036h", kMetaOff = "\x1b[?1036l";
constexpr std::string_view kLeaveScreen = "\x1b[?1049l", kEnded = "PROGRAM-ENDED";

// A program on a pseudo-terminal, started by a shell that stays on the terminal after it (as a
// login shell would, its terminal in cooked mode, echoing what comes). The terminal answers
// each query in `answers` as it sees it go out.
class PtyProgram {
 public:
  using Answers = std::vector<std::pair<std::string_view, std::string>>;

  PtyProgram(const std::string& program, const test::TempDir& dir, Answers answers = {},
             const char* graphics = nullptr)
      : answers_(std::move(answers)), seen_(answers_.size(), 0), pidFile_(dir.String() + "/pid") {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      test::SetPtyChildEnvironment(dir.String() + "/adapter", graphics);
      const std::string script = program + " & echo $! >" + pidFile_ + "; wait $!; echo " +
                                 std::string(kEnded) + "; sleep 30";
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (child_ > 0) {
      kill(-child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool Started() const { return child_ > 0; }
  const std::string& Output() const { return out_; }
  void Type(std::string_view keys) { (void)!write(master_, keys.data(), keys.size()); }

  bool WaitFor(const std::function<bool()>& done) {
    const Clock::time_point giveUp = Clock::now() + kPatience;
    while (!done()) {
      if (Clock::now() > giveUp) return false;
      Pump(20);
    }
    return true;
  }
  bool WaitForOutput(std::string_view text, std::size_t from = 0) {
    return WaitFor([&] { return out_.find(text, from) != std::string::npos; });
  }
  void ReadFor(std::chrono::milliseconds time) {
    const Clock::time_point until = Clock::now() + time;
    while (Clock::now() < until) Pump(10);
  }
  // The program's own pid (not the shell's), once it has started.
  pid_t ProgramPid() const {
    pid_t pid = -1;
    std::ifstream(pidFile_) >> pid;
    return pid;
  }

 private:
  void Pump(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    out_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < answers_.size(); ++i)
      for (std::size_t at; (at = out_.find(answers_[i].first, seen_[i])) != std::string::npos;) {
        seen_[i] = at + answers_[i].first.size();
        Type(answers_[i].second);
      }
  }

  Answers answers_;
  std::vector<std::size_t> seen_;
  std::string pidFile_;
  pid_t child_ = -1;
  int master_ = -1;
  std::string out_;
};

std::unique_ptr<MappedAdapter> OpenCard(const test::TempDir& dir) {
  std::ostringstream warnings;
  std::string error;
  auto card = MappedAdapter::Open(dir.String() + "/adapter", warnings, error);
  EXPECT_TRUE(card) << error;
  return card;
}

std::string CardText(const Adapter& adapter, int row, int col, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(adapter.CharAt(row, col + i));
  return text;
}

// The demo's line for key `number` once it shows; empty when it never does.
std::string DemoKeyLine(PtyProgram& run, const Adapter& adapter, int number) {
  const std::string prefix = "key " + std::to_string(number) + ":";
  std::string line;
  run.WaitFor([&] {
    for (int row = 0; row < adapter.TextRows() && line.empty(); ++row) {
      const std::string text = CardText(adapter, row, 0, adapter.Columns());
      const std::size_t at = text.find(prefix);
      if (at != std::string::npos) line = text.substr(at, text.find("  ", at) - at);
    }
    return !line.empty();
  });
  return line;
}

TEST(TerminalReplies, ALateReplyInPiecesIsNoKeyAndALoneEscapeStillIs) {
  test::TempDir dir("kf-replies");
  auto card = OpenCard(dir);
  ASSERT_TRUE(card);
  const Adapter adapter(card->State());
  PtyProgram run(KF_DEMO_EXE, dir);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForOutput(kAttributesQuery)) << "the queries never went out";
  run.ReadFor(std::chrono::milliseconds(400));  // past the time the first answers are given
  run.Type("\x1b[6;16");
  run.ReadFor(std::chrono::milliseconds(200));  // past the escape wait too
  run.Type(";8t");
  run.ReadFor(std::chrono::milliseconds(100));
  run.Type("x");
  EXPECT_EQ(DemoKeyLine(run, adapter, 1), "key 1: 120") << "the reply's pieces became keys";
  run.Type("\x1b");
  EXPECT_EQ(DemoKeyLine(run, adapter, 2), "key 2: 27") << "a lone Escape while answers are owed";
  run.Type("\x1b[?62;1c");
  run.Type("q");
  EXPECT_TRUE(run.WaitForOutput(kEnded));
}

TEST(TerminalReplies, RepliesOwedAtAQuickQuitNeverReachTheShell) {
  test::TempDir dir("kf-replies");
  PtyProgram run(KF_DEMO_EXE, dir);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForOutput(kAttributesQuery));
  run.Type("q");  // typed ahead: the program ends before a slow link brings the answers
  run.ReadFor(std::chrono::milliseconds(100));
  run.Type("\x1b[6;16;8t\x1b[?62;1c");
  ASSERT_TRUE(run.WaitForOutput(kEnded));
  run.ReadFor(std::chrono::milliseconds(300));  // anything the shell's terminal would echo
  const std::size_t given = run.Output().rfind(kLeaveScreen);
  ASSERT_NE(given, std::string::npos);
  const std::string after = run.Output().substr(given);
  EXPECT_EQ(after.find("[6;16;8t"), std::string::npos) << after;
  EXPECT_EQ(after.find("[?62;1c"), std::string::npos) << after;
}

// Mode 1036 is set only where the terminal said it was reset, and reset again on the way out,
// a signal's way too.
TEST(TerminalReplies, MetaSendsEscapeIsSetWhileTheProgramRunsOnlyWhereItWasReset) {
  struct Case {
    const char* name;
    std::string report;  // the answer to the mode query, empty for none
    bool terminate;      // SIGTERM instead of q
    bool setWhileRunning;
  } cases[] = {
      {"reset", "\x1b[?1036;2$y", false, true},
      {"reset, then SIGTERM", "\x1b[?1036;2$y", true, true},
      {"set already", "\x1b[?1036;1$y", false, false},
      {"set for good", "\x1b[?1036;3$y", false, false},
      {"not known", "\x1b[?1036;0$y", false, false},
      {"no answer", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir("kf-replies");
    PtyProgram run(KF_DEMO_EXE, dir, {{kModeQuery, c.report}, {kAttributesQuery, "\x1b[?62;1c"}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput(kAttributesQuery));
    if (c.setWhileRunning)
      EXPECT_TRUE(run.WaitForOutput(kMetaOn));
    else
      run.ReadFor(std::chrono::milliseconds(300));
    if (c.terminate) {
      ASSERT_TRUE(run.WaitFor([&] { return run.ProgramPid() > 0; }));
      kill(run.ProgramPid(), SIGTERM);
    } else {
      run.Type("q");
    }
    ASSERT_TRUE(run.WaitForOutput(kEnded));
    const std::string& out = run.Output();
    const std::size_t on = out.find(kMetaOn);
    EXPECT_EQ(on != std::string::npos, c.setWhileRunning);
    const std::size_t off = out.find(kMetaOff, on == std::string::npos ? 0 : on);
    EXPECT_EQ(off != std::string::npos, c.setWhileRunning) << "put back as it was found";
    if (off != std::string::npos) {
      EXPECT_LT(off, out.rfind(kLeaveScreen)) << "with the rest of the giving back";
    }
  }
}

// The terminal's name picks the row of the quirks table; where it speaks kitty's protocol as
// well as sixel, the pictures are kitty's.
TEST(TerminalReplies, TheTerminalsAnswersPickThePicturesAndTheirQuirks) {
  struct Case {
    const char* name;
    const char* graphics;
    std::string version;      // the XTVERSION answer, empty for none
    std::string kitty;        // the kitty query's answer, empty for none
    std::string displayMode;  // what goes before the sixel picture; empty: no sixel picture
  } cases[] = {
      {"xterm 379", nullptr, "\x1bP>|XTerm(379)\x1b\\", "", "\x1b[?80h"},
      {"xterm 368 reads mode 80 the other way", nullptr, "\x1bP>|XTerm(368)\x1b\\", "",
       "\x1b[?80l"},
      {"no name", nullptr, "", "", "\x1b[?80h"},
      {"kitty's protocol as well", nullptr, "", "\x1b_Gi=31;OK\x1b\\", ""},
      {"kitty's protocol refused", nullptr, "", "\x1b_Gi=31;EINVAL:no\x1b\\", "\x1b[?80h"},
      {"KF_GRAPHICS=sixel", "sixel", "", "\x1b_Gi=31;OK\x1b\\", "\x1b[?80h"},
      {"KF_GRAPHICS=kitty", "kitty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir("kf-replies");
    const std::string fontPath = dir.String() + "/test.fnt";
    std::ofstream(fontPath, std::ios::binary) << test::PreviewTestFont();
    auto card = OpenCard(dir);
    ASSERT_TRUE(card);
    const Adapter adapter(card->State());
    PtyProgram run(std::string(KF_KFEDIT_EXE) + " " + fontPath, dir,
                   {{kVersionQuery, c.version},
                    {kKittyQuery, c.kitty},
                    {kCellSizeQuery, "\x1b[6;16;9t"},
                    {kAttributesQuery, "\x1b[?63;1;4c"}},
                   c.graphics);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("RU-Dadu 1.00")) << "no editor screen";
    ASSERT_TRUE(run.WaitForOutput(kAttributesQuery));
    run.ReadFor(std::chrono::milliseconds(100));  // the answers are in
    const std::size_t beforePreview = run.Output().size();
    run.Type("p");
    ASSERT_TRUE(run.WaitFor([&] { return adapter.State().charMapSelect == kBlockSpecifierDual; }));
    const std::string_view sixelStart = "\x1bP";
    if (c.displayMode.empty()) {
      run.ReadFor(std::chrono::milliseconds(300));
      EXPECT_EQ(run.Output().find("\x1bP", beforePreview), std::string::npos) << "a sixel picture";
    } else {
      ASSERT_TRUE(run.WaitForOutput(sixelStart, beforePreview));
      const std::size_t start = run.Output().find("\x1bP", beforePreview);
      EXPECT_EQ(run.Output().substr(start - c.displayMode.size(), c.displayMode.size()),
                c.displayMode);
    }
    run.Type(" ");
    run.Type("q");
    run.Type("y");
    EXPECT_TRUE(run.WaitForOutput(kEnded));
  }
}

}  // namespace
}  // namespace kf
