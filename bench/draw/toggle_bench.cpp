// Bytes sent to the terminal and time for one pixel toggle (Space), kfdraw beside kfedit, each
// on its own 80x25 pseudo-terminal of 9x16-pixel cells: the time from the key written to the last
// byte of the answer, and that answer's size. Prints figures; passes or fails nothing. Usage:
// toggle_bench KFDRAW KFEDIT FONTFILE TOGGLES
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStartQuietMs = 300;  // this long without output ends the first screen
constexpr int kToggleQuietMs = 20;  // and the answer to one key
constexpr int kGiveUpMs = 5000;

double MillisBetween(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Reads until the terminal has been quiet for `quietMs` after the first byte; the time of the
// last byte, and how many bytes came.
Clock::time_point ReadAnswer(int master, int quietMs, std::size_t& bytes, bool& closed) {
  Clock::time_point last = Clock::now();
  bytes = 0;
  closed = false;
  char buffer[65536];
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, bytes == 0 ? kGiveUpMs : quietMs) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      closed = true;
      break;
    }
    last = Clock::now();
    bytes += static_cast<std::size_t>(n);
  }
  return last;
}

struct Figures {
  std::vector<double> ms;
  std::vector<std::size_t> bytes;
  std::size_t firstScreenBytes = 0;
};

bool Measure(const char* program, const char* font, int toggles, const char* quit,
             Figures& figures) {
  std::string path = program, name = font;
  char* argv[] = {path.data(), name.data(), nullptr};
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  // Cells of the card's 9x16 pixels, as a terminal that draws pictures tells with its size.
  size.ws_xpixel = 80 * 9;
  size.ws_ypixel = 25 * 16;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    execv(argv[0], argv);
    _exit(127);
  }
  if (child < 0) return false;
  bool closed = false;
  ReadAnswer(master, kStartQuietMs, figures.firstScreenBytes, closed);
  for (int i = 0; i < toggles && !closed; ++i) {
    const Clock::time_point sent = Clock::now();
    if (write(master, " ", 1) != 1) break;
    std::size_t bytes = 0;
    const Clock::time_point last = ReadAnswer(master, kToggleQuietMs, bytes, closed);
    if (bytes == 0) break;
    figures.ms.push_back(MillisBetween(sent, last));
    figures.bytes.push_back(bytes);
  }
  (void)!write(master, quit, std::char_traits<char>::length(quit));
  std::size_t rest = 0;
  while (!closed) {
    ReadAnswer(master, kStartQuietMs, rest, closed);
    if (rest == 0) break;
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<int>(figures.ms.size()) == toggles;
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Report(const char* name, const Figures& figures) {
  std::size_t total = 0;
  for (const std::size_t b : figures.bytes) total += b;
  std::printf(
      "%-7s first screen %6zu bytes; per toggle: median %5.2f ms, slowest %5.2f ms, "
      "median %4zu bytes, %.1f bytes on average (%zu toggles)\n",
      name, figures.firstScreenBytes, Median(figures.ms),
      *std::max_element(figures.ms.begin(), figures.ms.end()), Median(figures.bytes),
      static_cast<double>(total) / static_cast<double>(figures.bytes.size()), figures.bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s KFDRAW KFEDIT FONTFILE TOGGLES\n", argv[0]);
    return 2;
  }
  const int toggles = std::max(1, std::atoi(argv[4]));
  Figures draw, edit;
  // Toggled an even number of times, so kfdraw has nothing unsaved and q quits at once.
  const int even = toggles + toggles % 2;
  if (!Measure(argv[1], argv[3], even, "q", draw)) {
    std::fprintf(stderr, "kfdraw did not answer every toggle\n");
    return 1;
  }
  if (!Measure(argv[2], argv[3], even, "qy", edit)) {
    std::fprintf(stderr, "kfedit did not answer every toggle\n");
    return 1;
  }
  Report("kfdraw", draw);
  Report("kfedit", edit);
  return 0;
}
