// Times kfedit from its start to its first full screen on a pseudo-terminal: the moment of the
// last byte of the first burst of output, after which the editor waits for a key. Then it
// quits the editor with Q and Y. Reports the median, the fastest and the slowest run, with the
// time a process that does nothing takes on the same terminal for comparison.
// Usage: first_screen KFEDIT FONTFILE RUNS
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
constexpr int kQuietMs = 300;  // this long without output ends the first burst
constexpr int kGiveUpMs = 10000;

double MillisSince(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Run {
  double firstScreenMs = -1;
  std::size_t bytes = 0;
};

// Starts `argv` on a new 80x25 pseudo-terminal; returns the child and its terminal's master.
pid_t Start(char* const argv[], int& master) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    execv(argv[0], argv);
    _exit(127);
  }
  return child;
}

// Reads until the terminal has been quiet for `quietMs` (or is closed); the time of the last
// byte read, and the bytes.
Clock::time_point ReadBurst(int master, int quietMs, std::string& out, bool& closed) {
  Clock::time_point last = Clock::now();
  const Clock::time_point start = last;
  closed = false;
  char buffer[4096];
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    const int waitMs = out.empty() ? kGiveUpMs : quietMs;
    if (poll(&pfd, 1, waitMs) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      closed = true;
      break;
    }
    last = Clock::now();
    out.append(buffer, static_cast<std::size_t>(n));
    if (MillisSince(start, last) > kGiveUpMs) break;
  }
  return last;
}

void Finish(pid_t child, int master) {
  std::string rest;
  bool closed = false;
  while (!closed) {
    const std::size_t before = rest.size();
    ReadBurst(master, kQuietMs, rest, closed);
    if (!closed && rest.size() == before) break;
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
}

Run TimeEditor(const char* kfedit, const char* font) {
  std::string program = kfedit, name = font;
  char* argv[] = {program.data(), name.data(), nullptr};
  Run run;
  int master = -1;
  const Clock::time_point start = Clock::now();
  const pid_t child = Start(argv, master);
  if (child < 0) return run;
  std::string out;
  bool closed = false;
  const Clock::time_point last = ReadBurst(master, kQuietMs, out, closed);
  if (out.find("RU-Dadu 1.00") != std::string::npos &&
      out.find("Commands: ") != std::string::npos) {
    run.firstScreenMs = MillisSince(start, last);
    run.bytes = out.size();
  }
  if (!closed) {
    (void)!write(master, "q", 1);
    (void)!write(master, "y", 1);
  }
  Finish(child, master);
  return run;
}

double TimeNothing() {
  std::string program = "/bin/true";
  char* argv[] = {program.data(), nullptr};
  int master = -1;
  const Clock::time_point start = Clock::now();
  const pid_t child = Start(argv, master);
  if (child < 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  const double ms = MillisSince(start, Clock::now());
  close(master);
  return ms;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s KFEDIT FONTFILE RUNS\n", argv[0]);
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[3]));
  std::vector<double> editor, nothing;
  std::size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    const Run run = TimeEditor(argv[1], argv[2]);
    if (run.firstScreenMs < 0) {
      std::fprintf(stderr, "run %d: the editor screen never appeared\n", i + 1);
      return 1;
    }
    editor.push_back(run.firstScreenMs);
    bytes = run.bytes;
    nothing.push_back(TimeNothing());
  }
  std::printf(
      "kfedit start to first full screen: median %.2f ms, fastest %.2f ms, slowest %.2f ms (%d "
      "runs)\n",
      Median(editor), *std::min_element(editor.begin(), editor.end()),
      *std::max_element(editor.begin(), editor.end()), runs);
  std::printf("first screen: %zu bytes sent to the terminal\n", bytes);
  std::printf("/bin/true on the same terminal: median %.2f ms\n", Median(nothing));
  return 0;
}
