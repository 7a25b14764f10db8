// Converts every console font Debian ships (console-setup-linux) to each writable format and
// back, in memory and through files with kfconvert's own code, and prints the times. No target:
// the figures are for the record.
// Usage: convert_bench [FONT_DIR] [ROUNDS]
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
  fs::remove_all(work);
  return 0;
}
