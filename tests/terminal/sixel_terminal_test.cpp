// kfedit's Preview on a test terminal of our own, a pseudo-terminal that answers the graphics
// queries as a sixel terminal does or as one without sixel: where the terminal speaks sixel
// the Preview's table goes out as one sixel image whose pixels (read back by libsixel's
// decoder) are the card's screen; elsewhere, and with KF_GRAPHICS=text, no image is sent.
// Either way the editor's text screen comes back whole after the key.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "frontend/render/render.h"
#include "platform/adapterfile/adapter_file.h"
#include "tests/render/sixel_decode.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/pty_child.h"
#include "video/video_services.h"

namespace kf {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);  // for a loaded machine
constexpr int kRows = 30, kCols = 100;
constexpr std::string_view kCellSizeQuery = "\x1b[16t", kAttributesQuery = "\x1b[c";
constexpr std::string_view kSixelStart = "\x1bP", kSixelEnd = "\x1b\\";
constexpr int kPreviewPromptRow = 23, kPreviewPromptEndCol = 28;  // the cursor after the prompt

struct Terminal {
  const char* name;
  const char* graphics;    // KF_GRAPHICS, or null for unset
  const char* attributes;  // the answer to ESC [ c, or null for none
  bool answersCellSize;    // with 18 x 32 pixels, twice the card's cell
  bool expectSixel;
};

// A program on a pseudo-terminal that answers queries as `terminal` says.
class PtyRun {
 public:
  PtyRun(const Terminal& terminal, const std::vector<std::string>& argv,
         const std::string& adapterPath)
      : terminal_(terminal) {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      test::SetPtyChildEnvironment(adapterPath, terminal.graphics);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (child_ > 0 && !exited_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool Started() const { return child_ > 0; }
  const std::string& Output() const { return out_; }
  void Type(std::string_view keys) { (void)!write(master_, keys.data(), keys.size()); }

  // Reads and answers until `done` holds; false when it never does.
  bool WaitFor(const std::function<bool()>& done) {
    const Clock::time_point giveUp = Clock::now() + kPatience;
    while (!done()) {
      if (Clock::now() > giveUp || !Pump(50)) return done();
    }
    return true;
  }
  bool WaitForOutput(std::string_view text, std::size_t from) {
    return WaitFor([&] { return out_.find(text, from) != std::string::npos; });
  }

  // The exit status once the program has ended, or -1.
  int WaitForExit() {
    WaitFor([] { return false; });  // read until the terminal closes
    int status = 0;
    if (waitpid(child_, &status, 0) != child_) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // False once the program's side is closed.
  bool Pump(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return true;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    out_.append(buffer, static_cast<std::size_t>(n));
    Answer();
    return true;
  }
  void Answer() {
    for (std::size_t at; (at = out_.find(kCellSizeQuery, cellSizeAt_)) != std::string::npos;) {
      cellSizeAt_ = at + kCellSizeQuery.size();
      if (terminal_.answersCellSize) Type("\x1b[6;32;18t");
    }
    for (std::size_t at; (at = out_.find(kAttributesQuery, attributesAt_)) != std::string::npos;) {
      attributesAt_ = at + kAttributesQuery.size();
      if (terminal_.attributes != nullptr) Type(terminal_.attributes);
    }
  }

  const Terminal& terminal_;
  pid_t child_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string out_;
  std::size_t cellSizeAt_ = 0, attributesAt_ = 0;
};

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(SixelTerminal, PreviewIsOneSixelImageOfTheCardWhereTheTerminalSpeaksSixel) {
  if (!HaveSixelDecoder()) GTEST_SKIP() << "no sixel2png (Debian's libsixel-bin)";
  const Terminal terminals[] = {
      {"a sixel terminal", nullptr, "\x1b[?63;1;2;4;6;9;15;22c", true, true},
      {"a terminal without sixel", nullptr, "\x1b[?62;1;2;6;22c", true, false},
      {"KF_GRAPHICS=text on a sixel terminal", "text", "\x1b[?63;1;2;4;6c", true, false},
      {"KF_GRAPHICS=sixel on a terminal that answers nothing", "sixel", nullptr, false, true},
  };
  test::TempDir dir("kf-sixel-terminal");
  const std::string fontPath = dir.String() + "/test.fnt";
  std::ofstream(fontPath, std::ios::binary) << test::PreviewTestFont();
  for (const Terminal& terminal : terminals) {
    SCOPED_TRACE(terminal.name);
    const std::string adapterPath = dir.String() + "/adapter";
    std::remove(adapterPath.c_str());
    std::ostringstream warnings;
    std::string error;
    auto card = MappedAdapter::Open(adapterPath, warnings, error);
    ASSERT_TRUE(card) << error;
    Adapter adapter(card->State());
    PtyRun run(terminal, {KF_KFEDIT_EXE, fontPath}, adapterPath);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("RU-Dadu 1.00", 0)) << "no editor screen";

    const std::size_t beforePreview = run.Output().size();
    run.Type("p");
    ASSERT_TRUE(run.WaitFor([&] {
      return adapter.State().charMapSelect == kBlockSpecifierDual &&
             adapter.CursorRow() == kPreviewPromptRow &&
             adapter.CursorCol() == kPreviewPromptEndCol;
    })) << "the Preview never waited for its key";
    if (terminal.expectSixel) {
      ASSERT_TRUE(run.WaitFor([&] {
        const std::size_t start = run.Output().find(kSixelStart, beforePreview);
        return start != std::string::npos &&
               run.Output().find(kSixelEnd, start) != std::string::npos;
      })) << "no sixel image";
      const std::size_t start = run.Output().find(kSixelStart, beforePreview);
      const std::size_t end = run.Output().find(kSixelEnd, start) + kSixelEnd.size();
      Frame decoded;
      ASSERT_TRUE(
          DecodeSixel(run.Output().substr(start, end - start), dir.String(), decoded, error))
          << error;
      const int scale = terminal.answersCellSize ? 2 : 1;
      EXPECT_EQ(FirstDifference(decoded, ScaleFrame(RenderScreen(adapter), scale)), "")
          << "the image is not the card's screen";
    } else {
      EXPECT_TRUE(run.WaitForOutput("Press any key to continue...", beforePreview))
          << "the Preview's table in text";
    }

    const std::size_t beforeKey = run.Output().size();
    run.Type(" ");
    EXPECT_TRUE(run.WaitForOutput("RU-Dadu 1.00", beforeKey))
        << "the editor's text screen did not come back";
    if (terminal.expectSixel) {
      EXPECT_NE(run.Output().find("\x1b[2J", beforeKey), std::string::npos)
          << "the picture is cleared away and every cell drawn again";
    }
    EXPECT_EQ(adapter.State().charMapSelect, kBlockSpecifierSingle);
    run.Type("q");
    run.Type("y");
    EXPECT_EQ(run.WaitForExit(), 0);
    EXPECT_EQ(Count(run.Output(), kSixelStart), terminal.expectSixel ? 1u : 0u);
    const bool asked = run.Output().find(kCellSizeQuery) != std::string::npos;
    EXPECT_EQ(asked, terminal.graphics == nullptr || std::string(terminal.graphics) != "text")
        << "the terminal is asked about pictures unless KF_GRAPHICS=text";
  }
}

TEST(SixelTerminal, AnUnknownGraphicsChoiceIsRefusedBeforeTheScreenIsTaken) {
  test::TempDir dir("kf-sixel-terminal");
  const Terminal terminal{"KF_GRAPHICS=iterm", "iterm", "\x1b[?63;4c", true, false};
  PtyRun run(terminal, {KF_KFEDIT_EXE}, dir.String() + "/adapter");
  ASSERT_TRUE(run.Started());
  EXPECT_EQ(run.WaitForExit(), 1);
  EXPECT_NE(
      run.Output().find("kfedit: KF_GRAPHICS=iterm is not one of auto, sixel, kitty and text"),
      std::string::npos)
      << run.Output();
  EXPECT_EQ(run.Output().find("\x1b[?1049h"), std::string::npos) << "the screen was taken";
}

}  // namespace
}  // namespace kf
