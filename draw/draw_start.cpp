// kfdraw's command line: [--height N] [--half 0|1] [--codepage NAME] [FILE], and the font it names,
// opened before the screen is taken so that a file that cannot be edited ends the program at once.
#include <charconv>

#include "draw/glyph_labels.h"
#include "draw/kfdraw.h"

namespace kf {
namespace {

bool SmallNumber(const std::string& text, int low, int high, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

constexpr const char* kUsage = "usage: kfdraw [--height N] [--half 0|1] [--codepage NAME] [FILE]";

// The code page is known before the font is read, so a name iconv does not know costs nothing.
bool TakeCodePage(const std::string& name, DrawStart& start, std::string& error) {
  DrawCodePage page;
  if (const fonts::FontError failure = LoadDrawCodePage(name, page)) {
    error = "--codepage: " + failure.what;
    return false;
  }
  start.codePage = std::move(page);
  return true;
}

bool ParseArgs(const std::vector<std::string>& args, DrawStart& start, std::string& error) {
  bool haveFile = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    const bool isHeight = arg == "--height", isHalf = arg == "--half";
    if (arg == "--codepage") {
      if (at + 1 >= args.size()) {
        error = arg + " needs a value; " + kUsage;
        return false;
      }
      if (!TakeCodePage(args[++at], start, error)) return false;
    } else if (isHeight || isHalf) {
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

// A new font's glyphs stand for the characters of the code page chosen, or of code page 437.
GlyphLabels NewFontLabels(const std::optional<DrawCodePage>& page) {
  GlyphLabels labels = LabelsOf(fonts::Font{}, 0);
  if (!page) return labels;
  for (int code = 0; code < kGlyphCount; ++code)
    labels[code] =
        page->defined[code] ? fonts::GlyphUnicode{{page->points[code]}, {}} : fonts::GlyphUnicode{};
  return labels;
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
  start.font.labels = NewFontLabels(start.codePage);
  if (start.fileName.empty()) return true;
  std::string reason;
  const DrawCodePage* page = start.codePage ? &*start.codePage : nullptr;
  switch (OpenDrawFont(start.fileName, start.half, start.font, start.origin, reason, page)) {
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
