// kfdraw's screen, all by direct writes: the status line, the pixel grid in its frame, the
// table of the 256 glyphs and the sample line in the font itself, the help and command rows.
#include <algorithm>
#include <cstdio>
#include <string>

#include "draw/draw_names.h"
#include "draw/glyph_labels.h"
#include "draw/kfdraw.h"
#include "platform/common/font_labels.h"
#include "platform/common/text_screen.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr std::uint8_t kRule = kBoxSingle.across;
constexpr int kRowNumberCol = 1;
constexpr int kColumnNumberRow = 2;
constexpr int kTableHeaderRow = kDrawTableTop - 1;
constexpr int kTableRowLabelCol = kDrawTableLeft - 4;
constexpr int kTableColumns = 16;
constexpr int kStatusTextCol = 10;
constexpr int kSampleLabelCol = 1;

void Put(DrawKits& kits, const std::string& text, int row, int col, std::uint8_t attr) {
  kits.crt.FastWrite(text, row, col, attr);
}

void Put(DrawKits& kits, std::uint8_t ch, int row, int col, std::uint8_t attr) {
  kits.crt.FastWrite(std::string(1, static_cast<char>(ch)), row, col, attr);
}

std::string Printed(const char* format, int a, int b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// What the glyph stands for, cut short to `room` where the list is long.
std::string StatusLabel(const fonts::GlyphUnicode& label, std::size_t room) {
  const std::string text = LabelText(label);
  if (text.empty()) return "no Unicode";
  return text.size() <= room ? text : text.substr(0, room - 2) + "..";
}

// Pairs of key and meaning, the key in the key-name colours.
void PutKeyHelp(DrawKits& kits, int row,
                std::initializer_list<std::pair<const char*, const char*>> pairs) {
  int col = 1;
  for (const auto& [key, meaning] : pairs) {
    const std::string keyText = key;
    Put(kits, keyText, row, col, kDrawKeyName);
    col += static_cast<int>(keyText.size());
    const std::string text = std::string(" ") + meaning + " ";
    Put(kits, text, row, col, kDrawText);
    col += static_cast<int>(text.size());
  }
}

void DrawFrame(DrawKits& kits, const GlyphShape& shape) {
  const int left = kDrawGridLeft - 1, right = kDrawGridLeft + 2 * shape.width;
  const int top = kDrawGridTop, bottom = kDrawGridTop + shape.height + 1;
  DrawBox(kits, left, top, right, bottom, kDrawText);
  for (int col = 1; col <= shape.width; ++col)
    Put(kits, static_cast<std::uint8_t>('0' + col), kColumnNumberRow, PixelScreenCol(col),
        kDrawLabel);
  for (int row = 1; row <= shape.height; ++row)
    Put(kits, Printed("%2d", row), PixelScreenRow(row), kRowNumberCol, kDrawLabel);
}

void DrawTableLabels(DrawKits& kits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int col = 0; col < kTableColumns; ++col)
    Put(kits, static_cast<std::uint8_t>(kHex[col]), kTableHeaderRow, kDrawTableLeft + 2 * col,
        kDrawLabel);
  for (int row = 0; row < kTableColumns; ++row)
    Put(kits, Printed("%02X", row * kTableColumns), kDrawTableTop + row, kTableRowLabelCol,
        kDrawLabel);
}

void DrawHelpRows(DrawKits& kits) {
  const std::string rule(static_cast<std::size_t>(kits.columns), static_cast<char>(kRule));
  Put(kits, rule, kits.rows - 1, 1, kDrawText);
  PutKeyHelp(kits, kits.rows - 2,
             {{"F1", "keys"},
              {"Space", "dot"},
              {"S-\x18\x19\x1a\x1b", "shift"},
              {"m/M", "mirror"},
              {"r", "turn"},
              {"i", "invert"},
              {"x", "clear"},
              {"f", "fill"},
              {"u", "undo"}});
}

}  // namespace

int PixelScreenRow(int row) { return kDrawGridTop + row; }
int PixelScreenCol(int col) { return kDrawGridLeft + 2 * (col - 1); }

std::optional<std::pair<int, int>> PixelAt(const DrawState& state, int screenRow, int screenCol) {
  if (screenCol < kDrawGridLeft) return std::nullopt;
  const int row = screenRow - kDrawGridTop;
  const int col = (screenCol - kDrawGridLeft) / 2 + 1;
  if (row < 1 || row > state.font.shape.height || col > state.font.shape.width) return std::nullopt;
  return std::pair{row, col};
}

std::optional<std::uint8_t> TableCodeAt(int screenRow, int screenCol) {
  const int row = screenRow - kDrawTableTop;
  const int offset = screenCol - kDrawTableLeft;
  if (row < 0 || row >= kTableColumns || offset < 0 || offset >= 2 * kTableColumns)
    return std::nullopt;
  return static_cast<std::uint8_t>(row * kTableColumns + offset / 2);
}

void DrawStatusLine(DrawKits& kits, const DrawState& state) {
  Put(kits, " kfdraw ", kDrawStatusRow, 1, kDrawTitle);
  const std::string glyph = Printed("Glyph %3d 0x%02X ", state.currentChar, state.currentChar);
  std::string rest = Printed("   %dx%d", state.font.shape.width, state.font.shape.height) +
                     Printed("   Pixel %d,%-2d   ", state.cursorCol, state.cursorRow);
  const std::string name = state.fileName.empty() ? "(no name)" : ShownName(state.fileName);
  // With two fonts open, which of them this is.
  if (state.otherFont) rest += "Font " + std::to_string(state.shownFont) + ": ";
  const bool modified = state.history.Modified();
  const std::size_t width = static_cast<std::size_t>(kits.columns - kStatusTextCol + 1);
  // A long list of code points gives way to the file's own name (its folders may still be
  // cut), down to a few of its characters.
  constexpr std::size_t kMostLabel = 20, kLeastLabel = 8;
  const std::size_t slash = name.rfind('/');
  const std::size_t ownName = slash == std::string::npos ? name.size() : name.size() - slash - 1;
  const std::size_t used = glyph.size() + rest.size() + ownName + (modified ? 2 : 0);
  const std::size_t labelRoom =
      std::clamp(width > used ? width - used : 0, kLeastLabel, kMostLabel);
  std::string text = glyph + StatusLabel(state.font.labels[state.currentChar], labelRoom) + rest;
  const std::size_t room = width - text.size() - (modified ? 2 : 0);
  // A long name shows its end, where the file's own name is.
  text += name.size() <= room ? name : name.substr(name.size() - room);
  const int markCol = kStatusTextCol + static_cast<int>(text.size()) + 1;
  text.resize(width, ' ');
  Put(kits, text, kDrawStatusRow, kStatusTextCol, kDrawText);
  if (modified) Put(kits, "*", kDrawStatusRow, markCol, kDrawWarning);
}

void DrawPixel(DrawKits& kits, const DrawState& state, int row, int col) {
  const bool set = (state.font.glyphs[state.currentChar][row - 1] & PixelBit(col)) != 0;
  const std::string cell = set ? std::string(2, static_cast<char>(kDrawPixelSet))
                               : std::string{static_cast<char>(kDrawPixelClear), ' '};
  const bool cursor = row == state.cursorRow && col == state.cursorCol;
  const std::uint8_t attr = !cursor ? kDrawText : set ? kDrawCursorSet : kDrawCursorClear;
  Put(kits, cell, PixelScreenRow(row), PixelScreenCol(col), attr);
}

void DrawPixelGrid(DrawKits& kits, const DrawState& state) {
  for (int row = 1; row <= state.font.shape.height; ++row)
    for (int col = 1; col <= state.font.shape.width; ++col) DrawPixel(kits, state, row, col);
}

void DrawTableCell(DrawKits& kits, const DrawState& state, int code) {
  const std::uint8_t attr = code == state.currentChar ? kDrawGlyphMark
                            : InRange(state, code)    ? kDrawGlyphRange
                                                      : kDrawGlyph;
  Put(kits, static_cast<std::uint8_t>(code), kDrawTableTop + code / kTableColumns,
      kDrawTableLeft + 2 * (code % kTableColumns), attr);
}

void DrawSetTable(DrawKits& kits, const DrawState& state) {
  for (int code = 0; code < kGlyphCount; ++code) DrawTableCell(kits, state, code);
}

void DrawSampleLine(DrawKits& kits, const DrawState& state) {
  Put(kits, "Sample:", kDrawSampleRow, kSampleLabelCol, kDrawLabel);
  const std::string text = state.sample.substr(0, kDrawSampleWidth);
  Put(kits, text, kDrawSampleRow, kDrawSampleCol, kDrawGlyph);
  // The rest in the standard font: a blank of the font being edited need not be blank.
  Put(kits, std::string(kDrawSampleWidth - text.size(), ' '), kDrawSampleRow,
      kDrawSampleCol + static_cast<int>(text.size()), kDrawText);
}

void DrawCommandRow(DrawKits& kits) {
  ClearPromptRow(kits);
  PutKeyHelp(kits, kits.rows,
             {{"s", "save"},
              {"w", "save as"},
              {"o", "open"},
              {"g", "go to"},
              {"c/v", "copy/paste"},
              {"t", "sample"},
              {"^R", "redo"},
              {"q", "quit"}});
}

void ShowNote(DrawKits& kits, DrawState& state, const std::string& text) {
  ClearPromptRow(kits);
  Put(kits, text.substr(0, static_cast<std::size_t>(kits.columns)), kits.rows, 1, kDrawText);
  state.noteShown = true;
}

void DrawWholeScreen(DrawKits& kits, const DrawState& state) {
  kits.crt.ClrScr();
  DrawFrame(kits, state.font.shape);
  DrawTableLabels(kits);
  DrawHelpRows(kits);
  DrawStatusLine(kits, state);
  DrawPixelGrid(kits, state);
  DrawSetTable(kits, state);
  DrawSampleLine(kits, state);
  DrawCommandRow(kits);
}

// Each glyph padded with blank rows to a slot of 16 bytes, the card's own layout.
void LoadGlyphIntoCard(DrawKits& kits, const DrawState& state, std::uint8_t code) {
  const Glyph& glyph = state.font.glyphs[code];
  LoadUserFont(kits.crt.adapter(), kFontBlock1, kBytesPerGlyph, 1, code, glyph.data(),
               glyph.size());
}

void LabelFontInCard(const DrawState& state) {
  FontBlockLabels labels{};
  for (int code = 0; code < kGlyphCount; ++code) {
    const std::vector<char32_t>& points = state.font.labels[code].points;
    labels[code] = points.empty() ? 0 : points.front();
  }
  LabelFontBlock(kFontBlock1, labels);
}

void ShowLabelsChanged(DrawKits& kits, const DrawState& state,
                       const std::vector<std::uint8_t>& codes) {
  LabelFontInCard(state);
  for (const std::uint8_t code : codes) DrawTableCell(kits, state, code);
  DrawSampleLine(kits, state);
  DrawStatusLine(kits, state);
}

void LoadFontIntoCard(DrawKits& kits, const DrawState& state) {
  LabelFontInCard(state);
  std::vector<std::uint8_t> table;
  table.reserve(kGlyphCount * kBytesPerGlyph);
  for (const Glyph& glyph : state.font.glyphs)
    table.insert(table.end(), glyph.begin(), glyph.end());
  LoadUserFont(kits.crt.adapter(), kFontBlock1, kBytesPerGlyph, kGlyphCount, 0, table.data(),
               table.size());
  SetBlockSpecifier(kits.crt.adapter(), kBlockSpecifierDual);
}

}  // namespace kf
