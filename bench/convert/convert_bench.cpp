// Converts every console font Debian ships (console-setup-linux) to each writable format and
// back, in memory and through files with kfconvert's own code, and prints the times; then the
// whole Unifont BDF to a 256-glyph PSF by the kfconvert program, side by side with `wc -l` on
// the same file (time and peak memory of each). No target: the figures are for the record.
// Usage: convert_bench [FONT_DIR] [ROUNDS] [UNIFONT_BDF]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/font_formats.h"
#include "tools/convert/kfconvert.h"

namespace {

namespace fs = std::filesystem;
using kf::fonts::FontFormat;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::string> ConsoleFonts(const std::string& dir) {
  std::vector<std::string> fonts;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error))
    if (entry.path().string().find(".psf") != std::string::npos)
      fonts.push_back(entry.path().string());
  return fonts;
}

struct ChildRun {
  double milliseconds = 0;
  long maxResidentKiB = 0;
  bool ok = false;
};

// Runs `argv` with its output thrown away; the fastest of `rounds` runs and its peak memory.
ChildRun Run(const std::vector<std::string>& argv, int rounds) {
  ChildRun best;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return best;
    const double ms = MillisecondsSince(start);
    if (round == 0 || ms < best.milliseconds) best.milliseconds = ms;
    best.maxResidentKiB = std::max(best.maxResidentKiB, usage.ru_maxrss);
    best.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return best;
}

// The whole Unifont BDF to a 256-glyph PSF, beside `wc -l` on the same file.
void BenchLargeBdf(std::string bdf, const fs::path& work, int rounds) {
  if (bdf.empty()) {
    const char* pcf = "/usr/share/fonts/X11/misc/unifont.pcf.gz";
    bdf = (work / "unifont.bdf").string();
    const std::string make = std::string("pcf2bdf -o ") + bdf + " " + pcf + " 2>/dev/null";
    if (!fs::exists(pcf) || std::system(make.c_str()) != 0) {
      std::printf("no Unifont BDF (xfonts-unifont and pcf2bdf make one): large BDF skipped\n");
      return;
    }
  }
  const ChildRun wc = Run({"/usr/bin/wc", "-l", bdf}, rounds);
  const ChildRun convert = Run({KF_KFCONVERT_PATH, bdf, (work / "unifont.psf").string()}, rounds);
  std::printf("%-28s %9.1f ms, %6ld KiB at most\n", "wc -l unifont.bdf", wc.milliseconds,
              wc.maxResidentKiB);
  std::printf("%-28s %9.1f ms, %6ld KiB at most (%.1fx wc -l)%s\n", "kfconvert unifont.bdf a.psf",
              convert.milliseconds, convert.maxResidentKiB, convert.milliseconds / wc.milliseconds,
              convert.ok ? "" : " FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/usr/share/consolefonts";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<std::string> fonts = ConsoleFonts(dir);
  if (fonts.empty()) {
    std::fprintf(stderr, "convert_bench: no console fonts in %s\n", dir.c_str());
    return 1;
  }
  const fs::path work =
      fs::temp_directory_path() / ("kf-convert-bench-" + std::to_string(getpid()));
  fs::create_directories(work);

  // Whole runs of kfconvert (read, check, write through a renamed temporary file) to raw.
  int converted = 0;
  const auto start = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    converted = 0;
    for (const std::string& font : fonts) {
      std::ostringstream out;
      std::ostringstream err;
      converted += kf::RunKfconvert({font, (work / "out.fnt").string()}, out, err) == 0;
    }
  }
  const double toRaw = MillisecondsSince(start) / rounds;
  std::printf("%zu console fonts (%d convertible, the rest taller than 16 rows or wider than 8)\n",
              fonts.size(), converted);
  std::printf("%-28s %9.1f ms for all, %7.1f us per font\n", "kfconvert font.psf.gz out.fnt", toRaw,
              toRaw * 1000 / static_cast<double>(fonts.size()));

  // In memory: each convertible font to each format and back.
  for (const FontFormat format : {FontFormat::kRaw, FontFormat::kPsf, FontFormat::kPsf2,
                                  FontFormat::kBdf, FontFormat::kPng, FontFormat::kYaff}) {
    const auto begin = Clock::now();
    for (int round = 0; round < rounds; ++round) {
      for (const std::string& path : fonts) {
        kf::fonts::Font font;
        if (kf::fonts::ReadFontFile(path, FontFormat::kPsf, font) || kf::fonts::CheckFitsCell(font))
          continue;
        std::vector<std::uint8_t> bytes;
        kf::fonts::Font back;
        (void)kf::fonts::EncodeFont(kf::fonts::FromCharSet(kf::fonts::ToCharSet(font)), format,
                                    bytes);
        (void)kf::fonts::DecodeFont(bytes, format, back);
      }
    }
    const double ms = MillisecondsSince(begin) / rounds;
    std::printf("read, to %-4s and back%8s %9.1f ms for all, %7.1f us per font\n",
                kf::fonts::FormatName(format), "", ms, ms * 1000 / converted);
  }
  BenchLargeBdf(argc > 3 ? argv[3] : "", work, std::max(rounds, 5));
  fs::remove_all(work);
  return 0;
}
