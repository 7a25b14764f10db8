// kfdraw's main routine: start-up, the loop over keys and mouse reports, and the way out,
// which puts back what kfdraw changed on the card whichever way the program ends.
#include "draw/kfdraw.h"

#include <cstdlib>

#include "draw/emergency_save.h"
#include "draw/transforms.h"
#include "kits/fields/fields.h"
#include "platform/adapter/card_restorer.h"
#include "platform/common/font_labels.h"
#include "platform/dos/dos.h"
#include "platform/files/exit_cleanup.h"
#include "video/video_services.h"

namespace kf {

DrawState drawState;

namespace {

constexpr std::uint8_t kKeyRedo = 18;  // Ctrl-R
constexpr std::uint8_t kFieldForegroundColour = 7, kFieldBackgroundColour = 1;

// One whole key event or mouse report.
KeyEvent ReadDrawKey(Crt& crt) {
  for (;;) {
    const KeyEvent event = crt.ReadKeyEvent();
    if (event.mouse == 0) return event;  // the window kit's codes carry no place
  }
}

void RedrawGlyph(DrawKits& kits, const DrawState& state, std::uint8_t code) {
  LoadGlyphIntoCard(kits, state, code);
  if (code == state.currentChar) DrawPixelGrid(kits, state);
}

void ReplaceCurrentGlyph(DrawKits& kits, DrawState& state, const Glyph& after) {
  EditStep step;
  step.Add(state.currentChar, state.font.glyphs[state.currentChar], after);
  ApplyStep(kits, state, std::move(step));
}

int Wrapped(int value, int step, int count) { return (value - 1 + step + count) % count + 1; }

// The cursor's pixel is drawn apart, so the pixel it leaves is drawn again.
void PlaceCursor(DrawKits& kits, DrawState& state, int row, int col) {
  const int oldRow = state.cursorRow, oldCol = state.cursorCol;
  state.cursorRow = row;
  state.cursorCol = col;
  if (oldRow <= state.font.shape.height && oldCol <= state.font.shape.width)
    DrawPixel(kits, state, oldRow, oldCol);
  DrawPixel(kits, state, row, col);
}

void MoveCursor(DrawKits& kits, DrawState& state, int rowStep, int colStep) {
  PlaceCursor(kits, state, Wrapped(state.cursorRow, rowStep, state.font.shape.height),
              Wrapped(state.cursorCol, colStep, state.font.shape.width));
  DrawStatusLine(kits, state);
}

void TogglePixel(DrawKits& kits, DrawState& state) {
  Glyph glyph = state.font.glyphs[state.currentChar];
  glyph[state.cursorRow - 1] ^= PixelBit(state.cursorCol);
  EditStep step;
  step.Add(state.currentChar, state.font.glyphs[state.currentChar], glyph);
  state.font.glyphs[state.currentChar] = glyph;
  LoadGlyphIntoCard(kits, state, state.currentChar);
  DrawPixel(kits, state, state.cursorRow, state.cursorCol);
  state.history.Record(std::move(step));
  DrawStatusLine(kits, state);
}

void ShowChangedGlyphs(DrawKits& kits, DrawState& state, const std::vector<std::uint8_t>& codes) {
  for (const std::uint8_t code : codes) RedrawGlyph(kits, state, code);
  ShowLabelsChanged(kits, state, codes);  // an undone edit may be of what glyphs stand for
}

// The labels of font block 1 go with the program: the card is given back without them.
struct BlockLabelsKeeper {
  BlockLabelsKeeper() = default;
  BlockLabelsKeeper(const BlockLabelsKeeper&) = delete;
  BlockLabelsKeeper& operator=(const BlockLabelsKeeper&) = delete;
  ~BlockLabelsKeeper() { UnlabelFontBlock(kFontBlock1); }
};

void UndoOrRedo(DrawKits& kits, DrawState& state, bool redo) {
  const GlyphShape shapeBefore = state.font.shape;
  std::vector<std::uint8_t> changed;
  const bool done =
      redo ? state.history.Redo(state.font, changed) : state.history.Undo(state.font, changed);
  if (!done) return RefusalBeep(kits);
  if (state.font.shape != shapeBefore || changed.size() == kGlyphCount)
    return ShowWholeFontAgain(kits, state);
  ShowChangedGlyphs(kits, state, changed);
}

void Transform(DrawKits& kits, DrawState& state, Glyph (*transform)(const Glyph&, GlyphShape)) {
  TransformSelection(kits, state, transform);
}

void Rotate(DrawKits& kits, DrawState& state) {
  Glyph turned;
  if (!RotatedClockwise(state.font.glyphs[state.currentChar], state.font.shape, turned)) {
    RefusalBeep(kits);
    return ShowNote(kits, state,
                    "Not turned: only a square glyph turns, and this font's are " +
                        std::to_string(state.font.shape.width) + " wide and " +
                        std::to_string(state.font.shape.height) + " high");
  }
  ReplaceCurrentGlyph(kits, state, turned);
}

// Sets (left button) or clears (right button) the pixel, as one part of the drag's step.
void PaintPixel(DrawKits& kits, DrawState& state, int row, int col) {
  const Glyph before = state.font.glyphs[state.currentChar];
  Glyph after = before;
  if (state.drag->button == PointerButton::kLeft)
    after[row - 1] |= PixelBit(col);
  else
    after[row - 1] &= static_cast<std::uint8_t>(~PixelBit(col));
  if (after != before) {
    state.drag->step.Add(state.currentChar, before, after);
    state.font.glyphs[state.currentChar] = after;
    LoadGlyphIntoCard(kits, state, state.currentChar);
  }
  PlaceCursor(kits, state, row, col);
  DrawStatusLine(kits, state);
}

// Every pixel on the line from the drag's last pixel, so a quick move leaves no gaps.
void PaintLineTo(DrawKits& kits, DrawState& state, int row, int col) {
  std::optional<std::pair<int, int>>& last = state.drag->lastPixel;
  if (!last) {
    PaintPixel(kits, state, row, col);
  } else {
    auto [r0, c0] = *last;
    const int dr = std::abs(row - r0), dc = std::abs(col - c0);
    const int sr = r0 < row ? 1 : -1, sc = c0 < col ? 1 : -1;
    int err = dc - dr;
    for (;;) {
      PaintPixel(kits, state, r0, c0);
      if (r0 == row && c0 == col) break;
      const int twice = 2 * err;
      if (twice > -dr) {
        err -= dr;
        c0 += sc;
      }
      if (twice < dc) {
        err += dc;
        r0 += sr;
      }
    }
  }
  last = std::pair{row, col};
}

void EndDrag(DrawKits& kits, DrawState& state) {
  if (!state.drag) return;
  state.history.Record(std::move(state.drag->step));
  state.drag.reset();
  DrawStatusLine(kits, state);
}

void StartDrag(DrawKits& kits, DrawState& state, PointerButton button, int row, int col) {
  state.drag = DrawState::Drag{{}, button, {}};
  PaintLineTo(kits, state, row, col);
}

// A press with the left button in the table picks the glyph; dragging on makes a range from it.
void PressInTable(DrawKits& kits, DrawState& state, PointerButton button, std::uint8_t code) {
  SelectGlyph(kits, state, code);
  state.tableDrag = button == PointerButton::kLeft;
  state.rangeMark = code;
}

void DragInTable(DrawKits& kits, DrawState& state, const PointerReport& report) {
  const auto code = TableCodeAt(report.row, report.col);
  if (!code || !state.rangeMark) return;
  if (*code == *state.rangeMark && !state.range) return;
  SetRange(kits, state, *state.rangeMark, *code);
}

void ActOnPointer(DrawKits& kits, DrawState& state, const PointerReport& report) {
  const auto pixel = PixelAt(state, report.row, report.col);
  if (report.action != PointerAction::kDrag) state.tableDrag = false;
  switch (report.action) {
    case PointerAction::kPress:
      EndDrag(kits, state);
      if (report.button != PointerButton::kLeft && report.button != PointerButton::kRight) return;
      if (pixel) return StartDrag(kits, state, report.button, pixel->first, pixel->second);
      if (const auto code = TableCodeAt(report.row, report.col))
        PressInTable(kits, state, report.button, *code);
      return;
    case PointerAction::kDrag:
      if (state.tableDrag && report.button == PointerButton::kLeft)
        return DragInTable(kits, state, report);
      if (!state.drag || report.button != state.drag->button) return;
      if (pixel)
        PaintLineTo(kits, state, pixel->first, pixel->second);
      else
        state.drag->lastPixel.reset();  // off the grid: nothing drawn, no line back in
      return;
    case PointerAction::kRelease:
      return EndDrag(kits, state);
    case PointerAction::kWheelUp:
      EndDrag(kits, state);
      return SelectGlyph(kits, state, static_cast<std::uint8_t>(state.currentChar - 1));
    case PointerAction::kWheelDown:
      EndDrag(kits, state);
      return SelectGlyph(kits, state, static_cast<std::uint8_t>(state.currentChar + 1));
    case PointerAction::kNone:
      return;
  }
}

void ActOnExtendedKey(DrawKits& kits, DrawState& state, const KeyEvent& key) {
  switch (key.scan) {
    case kScanUp:
      return key.shift ? Transform(kits, state, ShiftedUp) : MoveCursor(kits, state, -1, 0);
    case kScanDown:
      return key.shift ? Transform(kits, state, ShiftedDown) : MoveCursor(kits, state, 1, 0);
    case kScanLeft:
      return key.shift ? Transform(kits, state, ShiftedLeft) : MoveCursor(kits, state, 0, -1);
    case kScanRight:
      return key.shift ? Transform(kits, state, ShiftedRight) : MoveCursor(kits, state, 0, 1);
    case kScanPgUp:
      return SelectGlyph(kits, state, static_cast<std::uint8_t>(state.currentChar - 1));
    case kScanPgDn:
      return SelectGlyph(kits, state, static_cast<std::uint8_t>(state.currentChar + 1));
    case kScanF1:
      return ShowKeysPage(kits);
    default:
      return;
  }
}

Glyph ClearedGlyph(const Glyph&, GlyphShape) { return Cleared(); }
Glyph FilledGlyph(const Glyph&, GlyphShape shape) { return Filled(shape); }

void ActOnCharKey(DrawKits& kits, DrawState& state, std::uint8_t ch) {
  // Letters work in either case, but m and M, b and B, u and U are two commands each.
  const std::uint8_t lower = ch >= 'A' && ch <= 'Z' && ch != 'M' && ch != 'B' && ch != 'U'
                                 ? static_cast<std::uint8_t>(ch + 32)
                                 : ch;
  switch (lower) {
    case kCharSpace:
      return TogglePixel(kits, state);
    case 'm':
      return Transform(kits, state, MirroredLeftRight);
    case 'M':
      return Transform(kits, state, MirroredTopBottom);
    case 'i':
      return Transform(kits, state, Inverted);
    case 'x':
      return Transform(kits, state, ClearedGlyph);
    case 'f':
      return Transform(kits, state, FilledGlyph);
    case 'r':
      return Rotate(kits, state);
    case 'b':
      return Transform(kits, state, Bolded);
    case 'B':
      return Transform(kits, state, Thinned);
    case '/':
      return SlantCommand(kits, state);
    case '[':
    case ']':
      return MarkRangeEnd(kits, state, lower == '[');
    case kCharEscape:
      return DropRange(kits, state);
    case '+':
    case '-':
    case '=':
      return EditRowsCommand(kits, state, lower);
    case kCharTab:
      return SwitchFont(kits, state);
    case 'p':
      return ShowProofScreen(kits, state);
    case 'c':
      return CopySelection(state);
    case 'v':
      return PasteClipboard(kits, state);
    case 'u':
      return UndoOrRedo(kits, state, false);
    case 'U':
      return EditLabelsCommand(kits, state);
    case kKeyRedo:
      return UndoOrRedo(kits, state, true);
    case 'g':
      return GotoGlyphCommand(kits, state);
    case 't':
      return SampleTextCommand(kits, state);
    case 's':
      return SaveDrawCommand(kits, state, false);
    case 'w':
      return SaveDrawCommand(kits, state, true);
    case 'o':
      return OpenFontCommand(kits, state);
    case 'q':
      return QuitDrawCommand(kits, state);
    default:
      return;
  }
}

void RunLoop(DrawKits& kits, DrawState& state) {
  while (!state.quitRequested) {
    if (CaughtEndingSignal() != 0) Halt(kCtrlBreakStatus);  // noted while a command ran
    kits.win.GotoXYAbs(PixelScreenCol(state.cursorCol), PixelScreenRow(state.cursorRow));
    const KeyEvent key = ReadDrawKey(kits.crt);
    if (key.IsPointer()) {
      ActOnPointer(kits, state, key.pointer);
      continue;
    }
    EndDrag(kits, state);  // a release that never came
    if (state.noteShown) {
      state.noteShown = false;
      DrawCommandRow(kits);
    }
    if (key.ch == 0)
      ActOnExtendedKey(kits, state, key);
    else
      ActOnCharKey(kits, state, key.ch);
  }
}

// A copy of each font with unsaved changes beside its file, said on the console.
void KeepUnsavedWork(Machine& machine, const DrawState& state) {
  auto keep = [&machine](const GlyphFont& font, const FontOrigin& origin,
                         const std::string& fileName, const EditHistory& history) {
    if (!history.Modified()) return;
    const std::string name = fileName.empty() ? "the font without a name" : fileName;
    std::vector<std::uint8_t> bytes;
    std::string written, reason;
    bool asBdf = false;
    if (EncodeForCopy(font, origin, bytes, reason, asBdf) &&
        WriteBesideFile(fileName, bytes, written, reason))
      machine.host.ConsoleMessage("kfdraw: the unsaved changes of " + name + " are in " + written +
                                  (asBdf ? " (as BDF: PCF cannot be written)" : "") + "\n");
    else
      machine.host.ConsoleMessage("kfdraw: the unsaved changes of " + name +
                                  " could not be kept: " + reason + "\n");
  };
  keep(state.font, state.origin, state.fileName, state.history);
  if (state.otherFont)
    keep(state.otherFont->font, state.otherFont->origin, state.otherFont->fileName,
         state.otherFont->history);
}

// The loop, and on the ways out that are not the user's choice (a signal to end, the terminal
// gone) the unsaved work kept.
void RunKeepingWork(Machine& machine, DrawKits& kits, DrawState& state) {
  try {
    RunLoop(kits, state);
  } catch (const ProgramExit& exit) {
    if (CaughtEndingSignal() != 0 || exit.status == kTerminalClosedStatus)
      KeepUnsavedWork(machine, state);
    throw;
  }
}

}  // namespace

void SelectGlyph(DrawKits& kits, DrawState& state, std::uint8_t code) {
  const std::uint8_t previous = state.currentChar;
  state.currentChar = code;
  DrawTableCell(kits, state, previous);
  DrawTableCell(kits, state, code);
  DrawPixelGrid(kits, state);
  DrawStatusLine(kits, state);
}

void RefusalBeep(DrawKits& kits) { kits.crt.Tone(kFieldBeepHz, kFieldBeepMs); }

void ApplyStep(DrawKits& kits, DrawState& state, EditStep step) {
  for (const GlyphChange& change : step.changes) {
    state.font.glyphs[change.code] = change.after;
    RedrawGlyph(kits, state, change.code);
  }
  state.history.Record(std::move(step));
  DrawStatusLine(kits, state);
}

void ShowWholeFontAgain(DrawKits& kits, DrawState& state) {
  state.cursorRow = std::min(state.cursorRow, state.font.shape.height);
  state.cursorCol = std::min(state.cursorCol, state.font.shape.width);
  LoadFontIntoCard(kits, state);
  DrawWholeScreen(kits, state);
}

void RunKfdraw(Machine& machine, DrawStart start) {
  // What kfdraw changes on the card (font block 1, the block specifier, the screen and the
  // cursor) is put back on every way out.
  const CardKeeper<OnSignalExit> keeper(machine.adapter, {CardRestorer::Everything()},
                                        CardAtTheEnd::kPutBack);
  ForgetEndingSignal();
  const EndingSignalCatcher catcher(machine);
  const BlockLabelsKeeper labelsKeeper;
  Crt crt(machine);
  crt.Start();
  Win win(crt);
  InitFieldUnit(win);
  fieldSettings.fieldForeground = kFieldForegroundColour;
  fieldSettings.fieldBackground = kFieldBackgroundColour;
  DrawKits kits{crt, win, crt.ScreenRows(), crt.ScreenColumns()};
  drawState = DrawState{};
  drawState.font = start.font;
  drawState.origin = std::move(start.origin);
  drawState.fileName = start.fileName;
  drawState.otherFont = std::move(start.second);
  drawState.codePage = std::move(start.codePage);
  crt.TextBackground(kDrawBackground);
  crt.TextColor(kDrawText & 0x0F);
  crt.BlockCursor();
  LoadFontIntoCard(kits, drawState);
  DrawWholeScreen(kits, drawState);
  RunKeepingWork(machine, kits, drawState);
}

void KfdrawMain(Machine& machine, const std::vector<std::string>& args) {
  DrawStart start;
  std::string error;
  bool usage = false;
  if (!PrepareDrawStart(args, start, error, usage)) {
    machine.host.ConsoleMessage("kfdraw: " + error + "\n");
    Halt(usage ? kDrawUsageStatus : kDrawRefusedStatus);
  }
  RunKfdraw(machine, std::move(start));
}

}  // namespace kf
