// The editor's two file operations. Neither ends the program: a file that cannot be read or
// written gets its line on the prompt row, and the set in memory stays as it is.
#include <algorithm>
#include <string_view>

#include "editor/editor.h"
#include "editor/font_file_io.h"

namespace kf {
namespace {

constexpr std::size_t kErrorTextColumn = 8;  // after "ERROR!" and a blank
constexpr std::size_t kShortestName = 9;     // what a name keeps before the reason is cut
constexpr std::string_view kCut = "...";

// `text` in at most `width` characters, its middle given up: the start of a path and, more, the
// name at its end say the most.
std::string ShortenedInTheMiddle(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  if (width <= kCut.size()) return text.substr(0, width);
  const std::size_t head = (width - kCut.size()) / 3;
  const std::size_t tail = width - kCut.size() - head;
  return text.substr(0, head) + std::string(kCut) + text.substr(text.size() - tail);
}

// The could-not-be-saved line, fitted into the row from its column so that the instruction at
// its end is always seen: the name gives way first, then the reason.
std::string SaveFailureText(const std::string& name, const std::string& reason, int columns) {
  const std::string before = "Font file ",
                    middle = " could not be saved: ", after = "; Press any key...";
  const std::size_t row = columns >= static_cast<int>(kErrorTextColumn)
                              ? static_cast<std::size_t>(columns) - kErrorTextColumn + 1
                              : 0;
  const std::size_t fixed = before.size() + middle.size() + after.size();
  const std::size_t room = row > fixed ? row - fixed : 0;
  const std::size_t nameFloor = std::min({name.size(), kShortestName, room});
  const std::size_t reasonWidth = std::min(reason.size(), room - nameFloor);
  const std::size_t nameWidth = std::min(name.size(), room - reasonWidth);
  return before + ShortenedInTheMiddle(name, nameWidth) + middle +
         ShortenedInTheMiddle(reason, reasonWidth) + after;
}

std::string LoadFailureText(FontReadResult result, const std::string& name) {
  switch (result) {
    case FontReadResult::kShort:
      return "Font file " + name + " is shorter than 4096 bytes; Press any key...";
    case FontReadResult::kUnreadable:
      return "Font file " + name + " could not be read; Press any key...";
    default:
      return "Font file " + name + " not found; Press any key...";
  }
}

}  // namespace

void LoadFontFile(EditorKits& kits, EditorState& state) {
  state.loadFailed = false;
  const FontReadResult result = ReadFontFile(state.fontName, state.charSet);
  if (result == FontReadResult::kLoaded) return;
  ShowErrorLine(kits, LoadFailureText(result, state.fontName));
  state.loadFailed = true;
}

void SaveFontFile(EditorKits& kits, EditorState& state) {
  std::string reason;
  if (WriteFontFile(state.fontName, state.charSet, reason)) return;
  ShowErrorLine(kits, SaveFailureText(state.fontName, reason, kits.columns));
}

}  // namespace kf
