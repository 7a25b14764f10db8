// kfdraw's command line: [--height N] [--half 0|1] [FILE], and the font it names, opened
// before the screen is taken so that a file that cannot be edited ends the program at once.
#include <charconv>

#include "draw/kfdraw.h"

namespace kf {
namespace {

bool SmallNumber(const std::string& text, int low, int high, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

constexpr const char* kUsage = "usage: kfdraw [--height N] [--half 0|1] [FILE]";

bool ParseArgs(const std::vector<std::string>& args, DrawStart& start, std::string& error) {
  bool haveFile = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    const bool isHeight = arg == "--height", isHalf = arg == "--half";
    if (isHeight || isHalf) {
      if (at + 1 >= args.size()) {
        error = arg + " needs a value; " + kUsage;
        return false;
      }
      const std::string& value = args[++at];
      const bool ok = isHeight ? SmallNumber(value, 1, kDrawMaxHeight, start.height)
                               : SmallNumber(value, 0, 1, start.half);
      if (!ok) {
        error = isHeight ? "--height takes 1 to 16 rows, not " + value
                         : "--half takes 0 or 1, not " + value;
        return false;
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      error = "unknown option " + arg + "; " + kUsage;
      return false;
    } else if (haveFile) {
      error = std::string("one file at a time; ") + kUsage;
      return false;
    } else {
      start.fileName = arg;
      haveFile = true;
    }
  }
  return true;
}

}  // namespace

bool PrepareDrawStart(const std::vector<std::string>& args, DrawStart& start, std::string& error,
                      bool& usage) {
  usage = false;
  if (!ParseArgs(args, start, error)) {
    usage = true;
    return false;
  }
  start.font = GlyphFont{};
  start.font.shape = {start.height, kGlyphWidth};
  if (start.fileName.empty()) return true;
  std::string reason;
  switch (OpenDrawFont(start.fileName, start.half, start.font, start.origin, reason)) {
    case OpenResult::kOpened:
      return true;
    case OpenResult::kMissing:
      if (start.half != 0) {
        error = start.fileName + ": no such file, and a new font has no second half";
        return false;
      }
      start.origin = OriginForName(start.fileName, start.font.shape);
      return true;
    case OpenResult::kRefused:
      break;
  }
  error = start.fileName + ": " + reason;
  return false;
}

}  // namespace kf
