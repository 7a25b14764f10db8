// kfdraw's command line: [--height N] [--half 0|1] [--codepage NAME] [FILE], and the font it names,
// opened before the screen is taken so that a file that cannot be edited ends the program at once.
#include <charconv>

#include "draw/glyph_labels.h"
#include "draw/kfdraw.h"

namespace kf {
namespace {

constexpr const char* kUsage =
    "usage: kfdraw [--height N] [--half 0|1] [--codepage NAME] [FILE [FILE2]]";

// The code page is known before the font is read, so a name iconv does not know costs nothing.
bool TakeCodePage(const std::string& name, DrawStart& start, std::string& error) {
  fonts::CodePage page;
  if (const fonts::FontError failure = fonts::LoadCodePage(name, page)) {
    error = "--codepage: " + failure.what;
    return false;
  }
  start.codePage = std::move(page);
  return true;
}

bool ParseArgs(const std::vector<std::string>& args, DrawStart& start, std::string& secondName,
               std::string& error) {
  int files = 0;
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
    } else if (files == 2) {
      error = std::string("two files at most; ") + kUsage;
      return false;
    } else {
      (files++ == 0 ? start.fileName : secondName) = arg;
    }
  }
  return true;
}

// A new font's glyphs stand for the characters of the code page chosen, or of code page 437.
GlyphLabels NewFontLabels(const std::optional<fonts::CodePage>& page) {
  GlyphLabels labels = LabelsOf(fonts::Font{}, 0);
  if (!page) return labels;
  for (int code = 0; code < kGlyphCount; ++code)
    labels[code] =
        page->defined[code] ? fonts::GlyphUnicode{{page->points[code]}, {}} : fonts::GlyphUnicode{};
  return labels;
}

// The font `name` names, or a blank one of the start's height for a file not there yet.
bool OpenStartFont(const std::string& name, const DrawStart& start, GlyphFont& font,
                   FontOrigin& origin, std::string& error) {
  font = GlyphFont{};
  font.shape = {start.height, kGlyphWidth};
  font.labels = NewFontLabels(start.codePage);
  if (name.empty()) return true;
  std::string reason;
  const fonts::CodePage* page = start.codePage ? &*start.codePage : nullptr;
  switch (OpenDrawFont(name, start.half, font, origin, reason, page)) {
    case OpenResult::kOpened:
      return true;
    case OpenResult::kMissing:
      if (start.half != 0) {
        error = name + ": no such file, and a new font has no second half";
        return false;
      }
      origin = OriginForName(name, font.shape);
      return true;
    case OpenResult::kRefused:
      break;
  }
  error = name + ": " + reason;
  return false;
}

}  // namespace

bool PrepareDrawStart(const std::vector<std::string>& args, DrawStart& start, std::string& error,
                      bool& usage) {
  usage = false;
  std::string secondName;
  if (!ParseArgs(args, start, secondName, error)) {
    usage = true;
    return false;
  }
  if (!OpenStartFont(start.fileName, start, start.font, start.origin, error)) return false;
  start.second.reset();
  if (secondName.empty()) return true;
  OpenDrawnFont second;
  second.fileName = secondName;
  if (!OpenStartFont(secondName, start, second.font, second.origin, error)) return false;
  start.second = std::move(second);
  return true;
}

bool SmallNumber(const std::string& text, int low, int high, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

}  // namespace kf
