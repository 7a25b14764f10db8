// The display on a pseudo-terminal of the test's own: when it sends a picture (sixel or kitty)
// instead of the text screen, at what size, that after the first picture it sends only what
// changed, and how it goes back to text.
#include "frontend/terminal/terminal_display.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "frontend/render/kitty_image.h"
#include "platform/machine/scripted_machine.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/picture_terminal.h"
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
      // Above the last row: that row goes first, on its own.
      {"8x16 cells: the whole text area, the picture centred in it", 0, 0, 804, 484,
       "\"1;1;800;464"},
      {"the answer comes first: twice the card's cell", 18, 32, 804, 484, "\"1;1;1440;800"},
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

enum class Protocol { kSixel, kKitty };

struct PictureCase {
  const char* what;
  Protocol protocol;
};
constexpr PictureCase kProtocols[] = {{"sixel", Protocol::kSixel}, {"kitty", Protocol::kKitty}};

// The display in one protocol, with a terminal that keeps what the pictures draw.
struct PictureShown : Shown {
  test::TempDir dir{"kf-picture-display"};
  PictureTerminal terminal{30, 100, 9, 16, dir.String()};
  Protocol protocol;

  explicit PictureShown(Protocol p, int rows = 30, int cols = 100) : protocol(p) {
    if (rows != 30 || cols != 100) {
      pty.Resize(rows, cols);
      terminal = PictureTerminal(rows, cols, 9, 16, dir.String());
    }
    if (p == Protocol::kSixel)
      display.UseSixel(9, 16);
    else
      display.UseKitty(9, 16);  // kitty's parts go to cells: of a size the terminal told
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; col += 3)
        sm.adapter().PutCell(row, col, static_cast<std::uint8_t>('A' + (row + col) % 26),
                             static_cast<std::uint8_t>(0x10 + row % 8 + (col % 2) * 8));
    Dual(true);
  }
  // Refreshes, and applies what was sent to the terminal.
  std::string Send() {
    const std::string sent = Refresh();
    std::string problem;
    EXPECT_TRUE(terminal.Apply(sent, problem)) << problem;
    return sent;
  }
  std::size_t ImagesSent() const {
    return protocol == Protocol::kSixel ? terminal.sixelsSent.size() : terminal.kittySent.size();
  }
  // The terminal shows the card's picture, each card cell on a terminal cell.
  std::string Difference() {
    const Frame want = RenderScreen(sm.adapter());
    const Frame screen = terminal.Screen();
    Frame got;
    got.Resize(want.width, want.height);
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x) {
        const Rgb pixel = screen.At(x, y);
        std::uint8_t* out = &got.rgb[(static_cast<std::size_t>(y) * got.width + x) * 3];
        out[0] = pixel.r;
        out[1] = pixel.g;
        out[2] = pixel.b;
      }
    return FirstDifference(got, want);
  }
};

TEST(PictureUpdates, SendOnlyTheChangedCellsAndAddUpToThePicture) {
  if (!HaveSixelDecoder()) GTEST_SKIP() << "no sixel2png (Debian's libsixel-bin)";
  for (const PictureCase& c : kProtocols) {
    SCOPED_TRACE(c.what);
    PictureShown shown(c.protocol);
    const std::size_t whole = shown.Send().size();
    EXPECT_EQ(shown.ImagesSent(), 1u);
    EXPECT_EQ(shown.Difference(), "");
    EXPECT_EQ(shown.Refresh(), "") << "nothing changed, nothing sent";
    shown.sm.adapter().PutCell(0, 0, 'K', 0x1F);
    shown.sm.adapter().PutCell(0, 0, 'A', 0x10);  // back as it was: the same picture
    EXPECT_EQ(shown.Refresh(), "") << "never the same picture twice";

    shown.sm.adapter().PutCell(10, 40, '#', 0x4E);  // one cell: one band, or one small image
    const std::size_t band = shown.Send().size();
    ASSERT_EQ(shown.ImagesSent(), 1u);
    EXPECT_LE(band * 4, whole);
    if (c.protocol == Protocol::kSixel) {
      EXPECT_EQ(shown.terminal.sixelsSent[0].paintedLines, (std::vector<int>{26, 27, 28, 29}))
          << "the sixel lines of pixel rows 160 to 175";
    } else {
      const auto& part = shown.terminal.kittySent[0];
      EXPECT_EQ(part.row, 10);
      EXPECT_EQ(part.col, 40);
      EXPECT_EQ(part.pixels.width, 9);
      EXPECT_EQ(part.pixels.height, 16);
    }
    EXPECT_EQ(shown.Difference(), "");

    // A series of changes, the same cell again and again among them, each sent as it comes.
    for (int i = 0; i < 25; ++i) {
      shown.sm.adapter().PutCell((i * 7) % 25, (i * 13) % 80,
                                 static_cast<std::uint8_t>('a' + i % 26),
                                 static_cast<std::uint8_t>(0x20 + i % 16));
      if (i % 3 == 0) shown.sm.adapter().PutCell(24, 79, static_cast<std::uint8_t>(i), 0x1F);
      shown.Send();
      ASSERT_EQ(shown.Difference(), "") << "after change " << i;
    }
    if (c.protocol == Protocol::kKitty) {
      EXPECT_LE(shown.terminal.KittyImagesShown(), kMaxKittyParts + 1) << "parts are bounded";
    }

    // More than half changed: the whole picture again.
    for (int row = 0; row < 20; ++row)
      for (int col = 0; col < 80; ++col) shown.sm.adapter().PutCell(row, col, 'Z', 0x2F);
    shown.Send();
    EXPECT_EQ(shown.ImagesSent(), 1u);
    if (c.protocol == Protocol::kKitty) {
      EXPECT_EQ(shown.terminal.kittySent[0].id, kKittyPictureId);
      EXPECT_EQ(shown.terminal.KittyImagesShown(), 1u) << "the parts are deleted with it";
    } else {
      EXPECT_EQ(shown.terminal.sixelsSent[0].paintedLines.size(), 67u);
    }
    EXPECT_EQ(shown.Difference(), "");
  }
}

TEST(PictureUpdates, APictureOnTheLastRowIsDrawnWhole) {
  if (!HaveSixelDecoder()) GTEST_SKIP() << "no sixel2png (Debian's libsixel-bin)";
  for (const PictureCase& c : kProtocols) {
    SCOPED_TRACE(c.what);
    PictureShown shown(c.protocol, 25, 80);  // the picture reaches the last pixel row
    shown.Send();
    EXPECT_EQ(shown.Difference(), "");
    shown.sm.adapter().PutCell(24, 5, 'Q', 0x4F);
    shown.Send();
    EXPECT_EQ(shown.Difference(), "");
    shown.sm.adapter().PutCell(3, 5, 'Q', 0x4F);
    shown.Send();
    EXPECT_EQ(shown.Difference(), "");
  }
}

TEST(PictureUpdates, KittyPicturesAreDeletedOnTheWayBackToTextAndOut) {
  if (!HaveSixelDecoder()) GTEST_SKIP() << "no sixel2png (Debian's libsixel-bin)";
  PictureShown shown(Protocol::kKitty);
  shown.Send();
  shown.sm.adapter().PutCell(3, 3, 'x', 0x4E);
  const std::string part = shown.Send();
  EXPECT_EQ(shown.terminal.KittyImagesShown(), 2u) << part.size();
  shown.Dual(false);
  shown.Send();
  EXPECT_EQ(shown.terminal.KittyImagesShown(), 0u) << "the Preview's end";
  shown.Dual(true);
  shown.Send();
  EXPECT_EQ(shown.Difference(), "") << "and the whole picture when it comes back";
  shown.session->Restore();
  const std::string leave = shown.pty.Take();
  const std::size_t deleted = leave.find(kKittyDeleteAll);
  EXPECT_NE(deleted, std::string::npos);
  EXPECT_LT(deleted, leave.find(shown.profile.showCursor)) << "before the leave sequence";
}

TEST(PictureUpdates, AnEndingSignalDeletesTheKittyPicture) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t child = fork();
  if (child == 0) {
    TerminalProfile profile = AnsiTerminalProfile();
    std::string error;
    auto session = TerminalSession::Open(slave, profile, error);
    if (!session || !session->SetPictureCleanup(kKittyDeleteAll)) _exit(2);
    raise(SIGTERM);
    _exit(3);
  }
  close(slave);
  int status = 0;
  waitpid(child, &status, 0);
  std::string got;
  char buffer[4096];
  for (pollfd fd{master, POLLIN, 0}; poll(&fd, 1, 200) > 0;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_NE(got.find(kKittyDeleteAll), std::string::npos);
}

TEST(PictureScale, KfGraphicsScaleTakesAWholeNumber) {
  struct Case {
    const char* value;
    bool ok;
    int scale;
  } cases[] = {{nullptr, true, 0}, {"", true, 0},    {"1", true, 1},
               {"8", true, 8},     {"0", false, 0},  {"9", false, 0},
               {"2x", false, 0},   {"-1", false, 0}, {"002", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    int scale = -1;
    std::string error;
    EXPECT_EQ(ParsePictureScale(c.value, scale, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(scale, c.scale);
    } else {
      EXPECT_EQ(error,
                std::string("KF_GRAPHICS_SCALE=") + c.value + " is not a whole number from 1 to 8");
    }
  }
}

}  // namespace
}  // namespace kf
