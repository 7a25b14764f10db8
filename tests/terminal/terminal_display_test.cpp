// The display on a pseudo-terminal of the test's own: when it sends a sixel picture instead of
// the text screen, at what size, and how it goes back to text.
#include "frontend/terminal/terminal_display.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/machine/scripted_machine.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr std::string_view kSixelStart = "\x1bP";

// A pseudo-terminal whose every byte from the program side is collected by a thread of its
// own, so a large picture never fills it.
class CollectingPty {
 public:
  CollectingPty() {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "no pty";
    reader_ = std::thread([this] { Collect(); });
  }
  ~CollectingPty() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  int Slave() const { return slave_; }
  void Resize(int rows, int cols, int pixelWidth = 0, int pixelHeight = 0) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_xpixel = static_cast<unsigned short>(pixelWidth);
    size.ws_ypixel = static_cast<unsigned short>(pixelHeight);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // What has come since the last call, once the bytes have stopped coming for a while.
  std::string Take() {
    std::string last;
    for (int quiet = 0; quiet < 20;) {  // 20 looks of 10 ms without a new byte
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::lock_guard lock(mutex_);
      quiet = collected_.size() == last.size() ? quiet + 1 : 0;
      last = collected_;
    }
    std::lock_guard lock(mutex_);
    std::string taken;
    taken.swap(collected_);
    return taken;
  }

 private:
  void Collect() {
    while (!stop_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      collected_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string collected_;
  std::thread reader_;
};

struct Shown {
  CollectingPty pty;
  ScriptedMachine sm;
  TerminalProfile profile = AnsiTerminalProfile();
  std::string error;
  std::unique_ptr<TerminalSession> session = TerminalSession::Open(pty.Slave(), profile, error);
  TerminalDisplay display{*session, profile, sm.adapter(), "kfedit"};

  Shown() {
    EXPECT_TRUE(session) << error;
    pty.Take();  // the sequence that takes the terminal over
  }
  std::string Refresh() {
    display.Refresh();
    return pty.Take();
  }
  void Dual(bool on) {
    SetBlockSpecifier(sm.adapter(), on ? kBlockSpecifierDual : kBlockSpecifierSingle);
  }
};

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(TerminalDisplay, SendsThePictureOnlyWhileAnotherFontBlockIsSelected) {
  Shown shown;
  shown.display.UseSixel(0, 0);
  shown.sm.adapter().PutCell(0, 0, 'K', 0x1F);
  EXPECT_EQ(Count(shown.Refresh(), kSixelStart), 0u) << "the standard font: text";

  shown.Dual(true);
  const std::string picture = shown.Refresh();
  EXPECT_EQ(Count(picture, kSixelStart), 1u);
  EXPECT_EQ(picture.find('K'), std::string::npos) << "no text beside the picture";
  const std::size_t image = picture.find(kSixelStart);
  EXPECT_LT(picture.find(kSixelDisplayModeOn), image);
  EXPECT_GT(picture.rfind(kSixelDisplayModeOff), image) << "the mode set only around the image";
  EXPECT_LT(picture.find(shown.profile.hideCursor), image);
  EXPECT_EQ(shown.Refresh(), "") << "nothing changed, nothing sent";

  shown.sm.adapter().PutCell(0, 1, 'L', 0x1F);
  EXPECT_EQ(Count(shown.Refresh(), kSixelStart), 1u) << "a change: the whole picture again";

  shown.Dual(false);
  const std::string text = shown.Refresh();
  EXPECT_EQ(Count(text, kSixelStart), 0u);
  EXPECT_NE(text.find("\x1b[2J"), std::string::npos) << "the picture is cleared away";
  EXPECT_NE(text.find("KL"), std::string::npos) << "and every cell drawn, unchanged ones too";
  EXPECT_NE(text.find(shown.profile.showCursor), std::string::npos);
}

TEST(TerminalDisplay, FitsThePictureToTheTerminalsCells) {
  struct Case {
    const char* what;
    int answeredWidth, answeredHeight;  // the answer to the cell-size query
    int pixelWidth, pixelHeight;        // the text area in the terminal's size
    const char* raster;
  } cases[] = {
      {"nothing known: the card's own cell", 0, 0, 0, 0, "\"1;1;720;400"},
      {"from the terminal's pixel size", 0, 0, 804, 484, "\"1;1;640;400"},
      {"the answer comes first", 18, 32, 804, 484, "\"1;1;1440;800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shown shown;
    shown.pty.Resize(30, 100, c.pixelWidth, c.pixelHeight);
    shown.display.UseSixel(c.answeredWidth, c.answeredHeight);
    shown.Dual(true);
    EXPECT_NE(shown.Refresh().find(c.raster), std::string::npos);
  }
}

TEST(TerminalDisplay, ATerminalTooSmallGetsTheNoticeNotAPicture) {
  Shown shown;
  shown.display.UseSixel(0, 0);
  shown.Dual(true);
  shown.pty.Resize(20, 60);
  const std::string notice = shown.Refresh();
  EXPECT_EQ(Count(notice, kSixelStart), 0u);
  EXPECT_NE(notice.find("This terminal is 60 x 20; kfedit needs 80 x 25."), std::string::npos);
  shown.pty.Resize(30, 100);
  EXPECT_EQ(Count(shown.Refresh(), kSixelStart), 1u) << "large enough again";
}

}  // namespace
}  // namespace kf
