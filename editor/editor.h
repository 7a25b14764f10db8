// kfedit, the character-set editor: its edit state, the editor screen, the command loop, the
// prompted commands and the preview through font block 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fonts/char_set.h"
#include "kits/crt/crt.h"
#include "kits/prompt/prompt_row.h"
#include "kits/win/win.h"
#include "platform/machine/machine.h"

namespace kf {

struct EditorState {
  CharSet charSet{};
  std::uint8_t currentChar = 32;
  std::uint8_t cursorRow = 1;  // 1 to 16
  std::uint8_t cursorCol = 1;  // 1 to 8
  std::uint8_t copyFrom = 0;
  std::uint8_t copyTo = 0;
  std::uint8_t gotoChar = 0;
  std::string fontName;
  std::string keptName;
  bool loadFailed = false;
  bool quitRequested = false;
};

// The editor's one state record; KfeditMain resets it at start, and tests read it afterwards.
extern EditorState editorState;

// What the editor's routines draw with and read keys from, and the screen's size (H rows, W
// columns) as the screen kit recorded it at start.
using EditorKits = ScreenKits;

// Screen attributes.
inline constexpr std::uint8_t kAttrText = 23;         // light grey on blue
inline constexpr std::uint8_t kAttrLabel = 28;        // light red on blue
inline constexpr std::uint8_t kAttrTitle = 30;        // yellow on blue
inline constexpr std::uint8_t kAttrFrame = 31;        // bright white on blue
inline constexpr std::uint8_t kAttrKeyName = 112;     // black on light grey
inline constexpr std::uint8_t kEditorBackground = 1;  // blue
inline constexpr std::uint8_t kFieldForeground = 7;
inline constexpr std::uint8_t kFieldBackground = 1;

inline constexpr std::uint8_t kPixelSet = 254;  // the CP437 black square
inline constexpr std::uint8_t kPixelClear = ' ';
// Pixel (r, c) of the grid is at screen row r + kGridRowOffset, column c + kGridColOffset.
inline constexpr int kGridRowOffset = 5;
inline constexpr int kGridColOffset = 10;

// Byte of charSet holding row `row` (1-based) of the glyph of `code`, and the bit of column
// `col` is PixelBit(col).
inline std::size_t GlyphByte(std::uint8_t code, int row) {
  return std::size_t{code} * kBytesPerGlyph + (row - 1);
}

void KfeditMain(Machine& machine, const std::vector<std::string>& args);

// The font file: LoadFontFile reads the file named by fontName into charSet (loadFailed set
// and charSet kept when it cannot), SaveFontFile writes charSet under fontName. Both report a
// failure on the prompt row, wait for a key and go on.
void LoadFontFile(EditorKits& kits, EditorState& state);
void SaveFontFile(EditorKits& kits, EditorState& state);

// The editor screen.
void DrawFixedParts(EditorKits& kits);
void DrawStatusLabels(EditorKits& kits);
void DrawStatus(EditorKits& kits, const EditorState& state);
void DrawGrid(EditorKits& kits, const EditorState& state);
void DrawGridCell(EditorKits& kits, const EditorState& state, int row, int col);
void DrawCommandBar(EditorKits& kits);
// "ERROR!" and `text` on the prompt row; waits for a key, then the command bar comes back.
void ShowErrorLine(EditorKits& kits, const std::string& text);

// The commands of the loop.
void CopyCommand(EditorKits& kits, EditorState& state);
void GotoCommand(EditorKits& kits, EditorState& state);
void LoadCommand(EditorKits& kits, EditorState& state);
void SaveCommand(EditorKits& kits, EditorState& state);
void Preview(EditorKits& kits, const EditorState& state);
void QuitQuestion(EditorKits& kits, EditorState& state);

}  // namespace kf
