// The editor screen: every text at its row, column and attribute, all by direct writes.
#include <cstdio>
#include <string>

#include "editor/editor.h"
#include "platform/common/copyright.h"

namespace kf {
namespace {

constexpr std::uint8_t kRule = kBoxSingle.across;
constexpr std::uint8_t kArrowUp = 24, kArrowDown = 25, kArrowRight = 26, kArrowLeft = 27;

constexpr const char* kTitle = "RU-Dadu 1.00";
constexpr int kTitleRow = 1, kCopyrightCol = 13;
constexpr int kUpperRuleRow = 2;
constexpr int kColumnHeaderRow = 4, kColumnHeaderCol = 11;
constexpr int kRowNumberCol = 7;
constexpr int kFrameLeft = 10, kFrameTop = 5, kFrameRight = 19, kFrameBottom = 22;

constexpr int kStatusLabelCol = 30, kStatusValueCol = 51;
constexpr int kCurrentCharRow = 5, kFontNameRow = 6, kCursorPositionRow = 7;

constexpr int kHelpTextCol = 44, kPgUpCol = 39, kPgDnCol = 54, kArrowsCol = 65;

constexpr const char* kCommandsLabel = "Commands: ";
constexpr const char* kCommandWords = "Copy Goto Load Preview Save Quit";
constexpr int kCommandWordsCol = 11;
constexpr int kErrorTextCol = 8;

std::string Repeated(std::uint8_t ch, int count) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(ch));
}

std::string RightAligned(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*d", width, value);
  return text;
}

void Put(EditorKits& kits, const std::string& text, int row, int col, std::uint8_t attr) {
  kits.crt.FastWrite(text, row, col, attr);
}

void Put(EditorKits& kits, std::uint8_t ch, int row, int col, std::uint8_t attr) {
  kits.crt.FastWrite(std::string(1, static_cast<char>(ch)), row, col, attr);
}

}  // namespace

void DrawFixedParts(EditorKits& kits) {
  const int helpRow = kits.rows - 2;
  const int lowerRuleRow = kits.rows - 1;
  Put(kits, Repeated(kRule, kits.columns), kUpperRuleRow, 1, kAttrFrame);
  Put(kits, Repeated(kRule, kits.columns), lowerRuleRow, 1, kAttrFrame);
  for (int r = 1; r <= kBytesPerGlyph; ++r)
    Put(kits, std::to_string(r), r + kGridRowOffset, kRowNumberCol, kAttrText);
  Put(kits, "12345678", kColumnHeaderRow, kColumnHeaderCol, kAttrText);
  Put(kits, kTitle, kTitleRow, 1, kAttrTitle);
  Put(kits, std::string(" - ") + kCopyrightNotice, kTitleRow, kCopyrightCol, kAttrText);
  DrawBox(kits, kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, kAttrFrame);
  Put(kits, "Previous       Next       Move cursor", helpRow, kHelpTextCol, kAttrText);
  Put(kits, "PgUp", helpRow, kPgUpCol, kAttrKeyName);
  Put(kits, "PgDn", helpRow, kPgDnCol, kAttrKeyName);
  const std::string arrows{static_cast<char>(kArrowUp), static_cast<char>(kArrowDown),
                           static_cast<char>(kArrowRight), static_cast<char>(kArrowLeft)};
  Put(kits, arrows, helpRow, kArrowsCol, kAttrKeyName);
}

void DrawStatusLabels(EditorKits& kits) {
  Put(kits, "Current Character  :", kCurrentCharRow, kStatusLabelCol, kAttrLabel);
  Put(kits, "Character Set Name :", kFontNameRow, kStatusLabelCol, kAttrLabel);
  Put(kits, "Cursor Position    :", kCursorPositionRow, kStatusLabelCol, kAttrLabel);
}

void DrawStatus(EditorKits& kits, const EditorState& state) {
  Put(kits, RightAligned(state.currentChar, 3) + " (" + static_cast<char>(state.currentChar) + ")",
      kCurrentCharRow, kStatusValueCol, kAttrText);
  // In one piece and nothing cleared after it; what falls past the screen's end is dropped.
  Put(kits, state.fontName, kFontNameRow, kStatusValueCol, kAttrText);
  Put(kits, std::to_string(state.cursorCol) + "," + RightAligned(state.cursorRow, 2),
      kCursorPositionRow, kStatusValueCol, kAttrText);
}

void DrawGridCell(EditorKits& kits, const EditorState& state, int row, int col) {
  const bool set = (state.charSet[GlyphByte(state.currentChar, row)] & PixelBit(col)) != 0;
  Put(kits, set ? kPixelSet : kPixelClear, row + kGridRowOffset, col + kGridColOffset, kAttrText);
}

void DrawGrid(EditorKits& kits, const EditorState& state) {
  for (int row = 1; row <= kBytesPerGlyph; ++row)
    for (int col = 1; col <= kGlyphWidth; ++col) DrawGridCell(kits, state, row, col);
  DrawStatus(kits, state);
}

void DrawCommandBar(EditorKits& kits) {
  ClearPromptRow(kits);
  Put(kits, kCommandsLabel, kits.rows, 1, kAttrLabel);
  const std::string words = kCommandWords;
  Put(kits, words, kits.rows, kCommandWordsCol, kAttrText);
  // The initial of each word in the frame colour.
  bool wordStart = true;
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (wordStart)
      Put(kits, static_cast<std::uint8_t>(words[at]), kits.rows,
          kCommandWordsCol + static_cast<int>(at), kAttrFrame);
    wordStart = words[at] == ' ';
  }
}

void ShowErrorLine(EditorKits& kits, const std::string& text) {
  ClearPromptRow(kits);
  Put(kits, "ERROR!", kits.rows, 1, kAttrLabel);
  Put(kits, text, kits.rows, kErrorTextCol, kAttrText);
  WaitForKey(kits.crt);
  DrawCommandBar(kits);
}

}  // namespace kf
