// kfdraw, the glyph editor: one glyph's grid with the whole set of 256 and a sample line shown
// in the font itself (font block 1, dual character-set mode), undo and redo, mouse drawing,
// shifting, mirroring, turning, a clipboard, any height of 1 to 16 rows; and for whole fonts,
// ranges of glyphs, bold, thin and slant, scanlines across the font, two fonts at once and a
// proof page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draw/draw_file.h"
#include "draw/edit_history.h"
#include "draw/glyph_font.h"
#include "kits/crt/crt.h"
#include "kits/fields/fields.h"
#include "kits/prompt/prompt_row.h"
#include "kits/win/win.h"
#include "platform/machine/machine.h"

namespace kf {

inline constexpr int kDrawDefaultHeight = 16;
inline constexpr int kDrawUsageStatus = 2;
inline constexpr int kDrawRefusedStatus = 1;

// One font open in the editor: the glyphs, the file they came from, and its undo history.
struct OpenDrawnFont {
  GlyphFont font;
  FontOrigin origin;
  std::string fileName;
  EditHistory history;
};

// The command line, and the fonts it names (one or two), opened before any screen is shown.
struct DrawStart {
  int height = kDrawDefaultHeight;
  int half = 0;
  std::string fileName;                     // empty: a blank font, the name asked at the first save
  std::optional<fonts::CodePage> codePage;  // --codepage: which characters go to codes 0-255
  GlyphFont font;
  FontOrigin origin;
  std::optional<OpenDrawnFont> second;  // the second file, shown after Tab
};

// False with one line for the user (without the program's name) when the command line is
// wrong (`usage` set) or the file cannot be edited.
bool PrepareDrawStart(const std::vector<std::string>& args, DrawStart& start, std::string& error,
                      bool& usage);

struct DrawState {
  GlyphFont font;
  FontOrigin origin;
  std::string fileName;
  std::optional<fonts::CodePage> codePage;  // for the fonts opened later too
  std::uint8_t currentChar = 32;
  int cursorRow = 1, cursorCol = 1;  // the pixel the cursor stands on, from 1
  // One glyph or a range, shared by both fonts.
  std::vector<Glyph> clipboard;
  EditHistory history;
  // The font not shown (Tab shows it), and which of the two is shown: 1 or 2.
  std::optional<OpenDrawnFont> otherFont;
  int shownFont = 1;
  // A range of glyphs, first to last in code order; the table drag that is making one.
  struct GlyphRange {
    std::uint8_t first = 0, last = 0;
  };
  std::optional<GlyphRange> range;
  std::optional<std::uint8_t> rangeMark;  // the end `[` or `]` set last, or a drag's start
  bool tableDrag = false;
  std::string sample = "The quick brown fox jumps over the lazy dog. 0123456789 !?";
  bool quitRequested = false;
  // A mouse drag under way: its step, its button and the last pixel it drew.
  struct Drag {
    EditStep step;
    PointerButton button = PointerButton::kNone;
    std::optional<std::pair<int, int>> lastPixel;  // row, col
  };
  std::optional<Drag> drag;
  bool noteShown = false;  // a message stands on the prompt row until the next key
};

// The one state record; KfdrawMain resets it at start, tests read it afterwards.
extern DrawState drawState;

// The kits and the screen's size, as kfedit's routines take them.
using DrawKits = ScreenKits;

// Screen layout: the status line, the grid (pixel (r, c) two cells wide at row
// kDrawGridTop + r, columns kDrawGridLeft + 2 (c - 1) and the one after), the set table
// (code k at row kDrawTableTop + k / 16, column kDrawTableLeft + 2 (k % 16)), the sample line;
// the help line, a rule and the prompt row follow the screen's last row.
inline constexpr int kDrawStatusRow = 1;
inline constexpr int kDrawGridTop = 3;  // the frame's top row
inline constexpr int kDrawGridLeft = 5;
inline constexpr int kDrawTableTop = 4;
inline constexpr int kDrawTableLeft = 45;
inline constexpr int kDrawSampleRow = 21;
inline constexpr int kDrawSampleCol = 10;
inline constexpr int kDrawSampleWidth = 66;  // as wide as its field after "Sample text:"

// Attributes: everything that is text has bit 3 clear, so it keeps the standard font; the
// glyphs of the font being edited have it set.
inline constexpr std::uint8_t kDrawText = 0x17;        // light grey on blue
inline constexpr std::uint8_t kDrawLabel = 0x13;       // cyan on blue
inline constexpr std::uint8_t kDrawTitle = 0x30;       // black on cyan
inline constexpr std::uint8_t kDrawKeyName = 0x70;     // black on light grey
inline constexpr std::uint8_t kDrawWarning = 0x47;     // light grey on red
inline constexpr std::uint8_t kDrawGlyph = 0x1F;       // bright white on blue: font block 1
inline constexpr std::uint8_t kDrawGlyphMark = 0x4F;   // bright white on red: font block 1
inline constexpr std::uint8_t kDrawGlyphRange = 0x2F;  // bright white on green: font block 1
// The pixel under the cursor, seen in any terminal and in pictures whatever the cursor's
// own colour: a set pixel solid red, a clear one red with its dot.
inline constexpr std::uint8_t kDrawCursorSet = 0x14;    // red on blue
inline constexpr std::uint8_t kDrawCursorClear = 0x47;  // light grey on red
inline constexpr std::uint8_t kDrawBackground = 1;      // blue

inline constexpr std::uint8_t kDrawPixelSet = 219;    // CP437 full block
inline constexpr std::uint8_t kDrawPixelClear = 250;  // CP437 middle dot

void KfdrawMain(Machine& machine, const std::vector<std::string>& args);
// Runs the editor on a font already opened.
void RunKfdraw(Machine& machine, DrawStart start);

// The screen.
void DrawWholeScreen(DrawKits& kits, const DrawState& state);
void DrawStatusLine(DrawKits& kits, const DrawState& state);
void DrawPixelGrid(DrawKits& kits, const DrawState& state);
void DrawPixel(DrawKits& kits, const DrawState& state, int row, int col);
void DrawSetTable(DrawKits& kits, const DrawState& state);
void DrawTableCell(DrawKits& kits, const DrawState& state, int code);
void DrawSampleLine(DrawKits& kits, const DrawState& state);
void DrawCommandRow(DrawKits& kits);
void ShowNote(DrawKits& kits, DrawState& state, const std::string& text);
// The screen cell of the pixel; and the pixel or glyph under a screen cell, if any.
int PixelScreenRow(int row);
int PixelScreenCol(int col);
std::optional<std::pair<int, int>> PixelAt(const DrawState& state, int screenRow, int screenCol);
std::optional<std::uint8_t> TableCodeAt(int screenRow, int screenCol);

// Makes `code` the glyph being edited, and shows it.
void SelectGlyph(DrawKits& kits, DrawState& state, std::uint8_t code);
// The glyphs in font block 1 as they are now.
void LoadGlyphIntoCard(DrawKits& kits, const DrawState& state, std::uint8_t code);
void LoadFontIntoCard(DrawKits& kits, const DrawState& state);
// Tells a text terminal what the glyphs of font block 1 stand for, so it shows each as that
// character; and shows what changed after an edit of what `codes` stand for.
void LabelFontInCard(const DrawState& state);
void ShowLabelsChanged(DrawKits& kits, const DrawState& state,
                       const std::vector<std::uint8_t>& codes);

// The commands that ask on the prompt row or show a page.
void GotoGlyphCommand(DrawKits& kits, DrawState& state);
// What the current glyph stands for, edited on the prompt row as "U+00E9 U+0065,U+0301".
void EditLabelsCommand(DrawKits& kits, DrawState& state);
void SampleTextCommand(DrawKits& kits, DrawState& state);
void SaveDrawCommand(DrawKits& kits, DrawState& state, bool askName);
void OpenFontCommand(DrawKits& kits, DrawState& state);
void QuitDrawCommand(DrawKits& kits, DrawState& state);
void ShowKeysPage(DrawKits& kits);
// "y" or "n" on the prompt row; Escape counts as "n".
bool AskYesNo(DrawKits& kits, const std::string& question);
// The prompt at the start of the prompt row, then a field after it for `text`, each typed
// character given the code `code` says; false when left with Escape.
bool AskText(DrawKits& kits, const std::string& prompt, std::uint8_t width, std::string& text,
             const CharacterCode& code = Cp437FieldCode);
// `text` as a whole decimal number from `low` to `high`.
bool SmallNumber(const std::string& text, int low, int high, int& value);
// The glyph number typed at the go-to prompt: decimal, 0x hex, or ' and a character (U+ and
// a code point is looked up in the font's table, by GotoGlyphCommand).
std::optional<std::uint8_t> ParseGlyphNumber(const std::string& text);
void RefusalBeep(DrawKits& kits);

// Applies a step that is not yet in the font, and records it.
void ApplyStep(DrawKits& kits, DrawState& state, EditStep step);
// After a change of the font's height or of the font shown: the cursor kept inside the glyph,
// the card's font block and the whole screen drawn again.
void ShowWholeFontAgain(DrawKits& kits, DrawState& state);

// Ranges of glyphs, and the edits that act on the range or, without one, on the current glyph.
bool InRange(const DrawState& state, int code);
void MarkRangeEnd(DrawKits& kits, DrawState& state, bool start);
void SetRange(DrawKits& kits, DrawState& state, std::uint8_t from, std::uint8_t to);
void DropRange(DrawKits& kits, DrawState& state);
void TransformSelection(DrawKits& kits, DrawState& state,
                        Glyph (*transform)(const Glyph&, GlyphShape));
void SlantCommand(DrawKits& kits, DrawState& state);
void CopySelection(DrawState& state);
void PasteClipboard(DrawKits& kits, DrawState& state);
// `+`, `-`, `=`: a scanline inserted, deleted or duplicated at the cursor's row in every glyph.
void EditRowsCommand(DrawKits& kits, DrawState& state, std::uint8_t key);

// Two fonts: Tab shows the other one.
void SwitchFont(DrawKits& kits, DrawState& state);
// The page of text in the font, until a key other than the colour digits.
void ShowProofScreen(DrawKits& kits, const DrawState& state);

}  // namespace kf
