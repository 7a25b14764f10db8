// kfedit's main routine: start-up, the command loop with its single-key commands, shut-down.
#include "editor/editor.h"
#include "kits/fields/fields.h"

namespace kf {

EditorState editorState;

namespace {

constexpr std::uint8_t kKeySpace = ' ';

void StartEditor(EditorKits& kits, EditorState& state, const std::vector<std::string>& args) {
  kits.crt.TextBackground(kEditorBackground);
  kits.crt.ClrScr();
  kits.crt.BlockCursor();
  DrawFixedParts(kits);
  state = EditorState{};  // a blank set, character 32, the cursor on the top left pixel
  fieldSettings.fieldForeground = kFieldForeground;
  fieldSettings.fieldBackground = kFieldBackground;
  if (!args.empty() && !args[0].empty()) {
    state.fontName = args[0];
    LoadFontFile(kits, state);
    if (state.loadFailed) state.fontName.clear();
  }
  DrawStatusLabels(kits);
  DrawGrid(kits, state);
  DrawCommandBar(kits);
}

std::uint8_t UpperCase(std::uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 'a' + 'A') : key;
}

// One step up or down in 1 to `count`, round at the ends.
std::uint8_t Wrapped(std::uint8_t value, int step, int count) {
  return static_cast<std::uint8_t>((value - 1 + step + count) % count + 1);
}

void TogglePixel(EditorKits& kits, EditorState& state) {
  state.charSet[GlyphByte(state.currentChar, state.cursorRow)] ^= PixelBit(state.cursorCol);
  DrawGridCell(kits, state, state.cursorRow, state.cursorCol);
}

void MoveCursor(EditorKits& kits, EditorState& state, int rowStep, int colStep) {
  state.cursorRow = Wrapped(state.cursorRow, rowStep, kBytesPerGlyph);
  state.cursorCol = Wrapped(state.cursorCol, colStep, kGlyphWidth);
  DrawStatus(kits, state);
}

void Page(EditorKits& kits, EditorState& state, int step) {
  state.currentChar = static_cast<std::uint8_t>(state.currentChar + step);
  DrawGrid(kits, state);
}

void ActOnExtendedKey(EditorKits& kits, EditorState& state, std::uint8_t scan) {
  switch (scan) {
    case kScanUp:
      MoveCursor(kits, state, -1, 0);
      break;
    case kScanDown:
      MoveCursor(kits, state, 1, 0);
      break;
    case kScanLeft:
      MoveCursor(kits, state, 0, -1);
      break;
    case kScanRight:
      MoveCursor(kits, state, 0, 1);
      break;
    case kScanPgUp:
      Page(kits, state, -1);
      break;
    case kScanPgDn:
      Page(kits, state, 1);
      break;
    default:
      break;
  }
}

void ActOnKey(EditorKits& kits, EditorState& state, std::uint8_t key) {
  switch (key) {
    case kKeySpace:
      TogglePixel(kits, state);
      break;
    case 'C':
      CopyCommand(kits, state);
      break;
    case 'G':
      GotoCommand(kits, state);
      break;
    case 'L':
      LoadCommand(kits, state);
      break;
    case 'S':
      SaveCommand(kits, state);
      break;
    case 'P':
      Preview(kits, state);
      break;
    case 'Q':
      QuitQuestion(kits, state);
      break;
    default:
      break;
  }
}

void RunCommandLoop(EditorKits& kits, EditorState& state) {
  while (!state.quitRequested) {
    kits.win.GotoXYAbs(state.cursorCol + kGridColOffset, state.cursorRow + kGridRowOffset);
    const std::uint8_t key = UpperCase(kits.crt.ReadKey());
    if (key == 0)
      ActOnExtendedKey(kits, state, kits.crt.ReadKey());
    else
      ActOnKey(kits, state, key);
  }
}

}  // namespace

void KfeditMain(Machine& machine, const std::vector<std::string>& args) {
  Crt crt(machine);
  crt.Start();
  Win win(crt);
  InitFieldUnit(win);
  EditorKits kits{crt, win, crt.ScreenRows(), crt.ScreenColumns()};
  StartEditor(kits, editorState, args);
  RunCommandLoop(kits, editorState);
  crt.ClrScr();
  crt.NormalCursor();
}

}  // namespace kf
