// The editor's two file operations. Neither ends the program: a file that cannot be read or
// written gets its line on the prompt row, and the set in memory stays as it is.
#include "editor/editor.h"
#include "editor/font_file_io.h"

namespace kf {
namespace {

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
  ShowErrorLine(kits, "Font file " + state.fontName + " could not be saved: " + reason +
                          "; Press any key...");
}

}  // namespace kf
