// The live window as a user meets it: `kfscreen window` in a process of its own on a shared
// adapter file, changed by another process, its drawn frames read back from the file that
// KF_WINDOW_FRAME_DUMP names. Skipped where no display can be had.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "frontend/window/letterbox.h"
#include "frontend/window/live_window.h"
#include "platform/adapterfile/adapter_file.h"
#include "tests/render/pixel_expect.h"
#include "tests/render/png_reader.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace kf {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;  // for a loaded CI machine; a healthy run takes well under 1 s

// Sets (or with null, removes) an environment variable for as long as it lives.
class EnvironmentChange {
 public:
  EnvironmentChange(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvironmentChange() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvironmentChange(const EnvironmentChange&) = delete;
  EnvironmentChange& operator=(const EnvironmentChange&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KF_ADAPTER", (dir_ + "/adapter").c_str(), 1);
    setenv("KF_WINDOW_FRAME_DUMP", Dump().c_str(), 1);
    // Without a display server SDL's offscreen driver still draws, where the build has it.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // For a sanitizer build of kfscreen: what SDL's libraries keep is not the window's leak.
    std::string leakOptions =
        std::getenv("LSAN_OPTIONS") != nullptr ? std::getenv("LSAN_OPTIONS") : "";
    if (leakOptions.find("suppressions=") == std::string::npos)
      setenv("LSAN_OPTIONS",
             (leakOptions + (leakOptions.empty() ? "" : ":") + "suppressions=" KF_LSAN_SUPPRESSIONS)
                 .c_str(),
             1);
    std::ostringstream warnings;
    std::string error;
    mapped_ = MappedAdapter::Open(dir_ + "/adapter", warnings, error);
    ASSERT_TRUE(mapped_) << error;
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  std::string Dump() const { return dir_ + "/frame.png"; }
  std::string ErrorText() const {
    std::ifstream in(dir_ + "/stderr");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void StartWindow(std::vector<std::string> args) {
    args.insert(args.begin(), {KF_SCREEN_EXE, "window"});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(posix_spawn(&child_, KF_SCREEN_EXE, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Whether the window has ended; its exit status then in `status_`.
  bool WindowEnded() {
    if (child_ <= 0) return true;
    int raw = 0;
    if (waitpid(child_, &raw, WNOHANG) != child_) return false;
    child_ = 0;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
  }

  // Polls until `done` holds, the window ends, or patience runs out.
  bool WaitFor(const std::function<bool()>& done) {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline;) {
      if (done()) return true;
      if (WindowEnded()) return done();
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  bool ReadDump(Frame& frame) {
    std::string error;
    return ReadPng(Dump(), frame, error);
  }

  ino_t DumpIdentity() const {
    struct stat st {};
    return stat(Dump().c_str(), &st) == 0 ? st.st_ino : 0;
  }

  void Write(const std::string& args) {
    ASSERT_EQ(std::system((std::string(KF_WRITER_EXE) + " " + args).c_str()), 0) << args;
  }

  // Ends the test as skipped when the window found no display.
  void SkipWithoutDisplay() {
    if (!LiveWindowBuilt()) GTEST_SKIP() << "kfscreen was built without SDL2";
    if (WindowEnded() && status_ == kNoDisplayStatus) GTEST_SKIP() << "no display: " << ErrorText();
  }

  test::TempDir temp_{"kf-window"};
  const std::string dir_ = temp_.String();
  std::unique_ptr<MappedAdapter> mapped_;
  pid_t child_ = 0;
  int status_ = -1;
};

TEST_F(WindowTest, DrawsWhatAnotherProcessWritesAndRedrawsOnlyOnChange) {
  StartWindow({"--timeout", "120"});
  const bool firstFrame = WaitFor([&] { return std::filesystem::exists(Dump()); });
  SkipWithoutDisplay();
  if (IsSkipped()) return;
  ASSERT_TRUE(firstFrame) << "no frame drawn; status " << status_ << ": " << ErrorText();

  Adapter adapter(mapped_->State());
  Write("2 3 4E H");
  Frame frame;
  const bool changeDrawn = WaitFor(
      [&] { return ReadDump(frame) && CellShows(frame, adapter, 2, 3, 0, 'H', kYellow, kRed); });
  ASSERT_TRUE(changeDrawn)
      << (frame.width > 0 ? CellShows(frame, adapter, 2, 3, 0, 'H', kYellow, kRed).message()
                          : "no readable frame");
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 400);

  // The cursor blinks, so the picture changes by itself; once it is hidden nothing does.
  const ino_t blinking = DumpIdentity();
  EXPECT_TRUE(WaitFor([&] { return DumpIdentity() != blinking; })) << "the cursor's blink redraws";
  Write("--hide-cursor");
  std::this_thread::sleep_for(300ms);
  const ino_t still = DumpIdentity();
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(DumpIdentity(), still) << "redrawn while nothing changed";

  // Another kind of card: the picture takes its size.
  ASSERT_EQ(std::system((std::string(KF_SCREEN_EXE) + " reset ega").c_str()), 0);
  EXPECT_TRUE(WaitFor([&] { return ReadDump(frame) && frame.width == 640 && frame.height == 350; }))
      << frame.width << "x" << frame.height;

  ASSERT_FALSE(WindowEnded()) << "the window ended early: " << ErrorText();
  kill(child_, SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return child_ == 0; }));
  EXPECT_EQ(status_, 0) << ErrorText();
}

TEST_F(WindowTest, ClosesByItselfAfterItsTimeout) {
  StartWindow({"--timeout", "1"});
  const bool ended = WaitFor([&] { return child_ == 0; });
  SkipWithoutDisplay();
  if (IsSkipped()) return;
  ASSERT_TRUE(ended);
  EXPECT_EQ(status_, 0) << ErrorText();
  EXPECT_TRUE(std::filesystem::exists(Dump()));
}

TEST_F(WindowTest, WithoutADisplayItSaysSoAndFails) {
  const EnvironmentChange noDisplay[] = {
      {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", "x11"}};
  StartWindow({"--timeout", "5"});
  ASSERT_TRUE(WaitFor([&] { return child_ == 0; }));
  if (LiveWindowBuilt()) {
    EXPECT_EQ(status_, kNoDisplayStatus);
    EXPECT_NE(ErrorText().find("kfscreen window: no display to open a window on"),
              std::string::npos)
        << ErrorText();
  } else {
    EXPECT_EQ(status_, 1);
    EXPECT_NE(ErrorText().find("without SDL2"), std::string::npos) << ErrorText();
  }
}

TEST(LetterboxTest, KeepsFourToThreeCentredInAnyWindow) {
  struct Case {
    int width, height;
    PixelBox box;
  } cases[] = {
      {720, 540, {0, 0, 720, 540}},  {1000, 540, {140, 0, 720, 540}},
      {720, 700, {0, 80, 720, 540}}, {721, 540, {0, 0, 720, 540}},
      {3, 2, {0, 0, 2, 2}},          {1, 1, {0, 0, 1, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Letterbox(c.width, c.height), c.box) << c.width << "x" << c.height;
}

// A change redrawn in part must cover exactly the window pixels that show the changed pixels.
TEST(LetterboxTest, PartOfTheSourceMapsToTheWindowPixelsThatShowIt) {
  for (const int source : {400, 350, 200, 720})
    for (const int box : {source / 3, source - 1, source, source + 1, 540, 1080, 1417}) {
      for (int first = 0; first < source; first += 37) {
        const int last = std::min(first + 9, source);
        const int from = FirstOutputPixelOf(first, box, source),
                  to = FirstOutputPixelOf(last, box, source);
        for (int at = 0; at < box; ++at) {
          const bool shows =
              SourcePixelOf(at, box, source) >= first && SourcePixelOf(at, box, source) < last;
          ASSERT_EQ(shows, at >= from && at < to)
              << "source " << source << " box " << box << " pixel " << at;
        }
      }
    }
}

}  // namespace
}  // namespace kf
