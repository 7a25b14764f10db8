// The prompted commands: each writes its prompt at the start of the bottom row, edits the value
// in a field right after it, and gives up when the field was left with Escape.
#include <string>

#include "editor/editor.h"
#include "kits/fields/fields.h"

namespace kf {
namespace {

constexpr std::uint8_t kCharNumberWidth = 3;
constexpr std::uint8_t kFontNameWidth = 50;
constexpr std::uint8_t kLowestChar = 0, kHighestChar = 255;

constexpr const char* kCopyFromPrompt = "Copy From Character # (0-255):";
constexpr const char* kCopyToPrompt = "Copy To Character # (0-255):";
constexpr const char* kGotoPrompt = "Goto Character # (0-255):";
constexpr const char* kLoadPrompt = "Load:";
constexpr const char* kSavePrompt = "Save:";

// Writes the prompt and returns the column where its field begins, right after it.
std::uint8_t ShowPrompt(EditorKits& kits, const std::string& prompt) {
  ClearPromptRow(kits);
  kits.crt.FastWrite(prompt, kits.rows, 1, kAttrLabel);
  return static_cast<std::uint8_t>(prompt.size() + 1);
}

std::uint8_t PromptRow(const EditorKits& kits) { return static_cast<std::uint8_t>(kits.rows); }

bool AskCharNumber(EditorKits& kits, const std::string& prompt, std::uint8_t& value) {
  const std::uint8_t column = ShowPrompt(kits, prompt);
  EditNumberField(kits.win, column, PromptRow(kits), kCharNumberWidth, "", kFrameNone, value,
                  kLowestChar, kHighestChar);
  return lastFieldKey != kCharEscape;
}

bool AskFontName(EditorKits& kits, const std::string& prompt, std::string& name) {
  const std::uint8_t column = ShowPrompt(kits, prompt);
  EditTextField(kits.win, column, PromptRow(kits), kFontNameWidth, "", kFrameNone, name);
  return lastFieldKey != kCharEscape;
}

void CopyGlyph(CharSet& set, std::uint8_t from, std::uint8_t to) {
  for (int row = 1; row <= kBytesPerGlyph; ++row)
    set[GlyphByte(to, row)] = set[GlyphByte(from, row)];
}

}  // namespace

void CopyCommand(EditorKits& kits, EditorState& state) {
  state.copyFrom = state.currentChar;
  // copyTo keeps the target of the previous Copy for the field to offer.
  if (AskCharNumber(kits, kCopyFromPrompt, state.copyFrom) &&
      AskCharNumber(kits, kCopyToPrompt, state.copyTo)) {
    CopyGlyph(state.charSet, state.copyFrom, state.copyTo);
    DrawStatus(kits, state);
    DrawGrid(kits, state);
  }
  DrawCommandBar(kits);
}

void GotoCommand(EditorKits& kits, EditorState& state) {
  state.gotoChar = 0;
  if (AskCharNumber(kits, kGotoPrompt, state.gotoChar)) {
    state.currentChar = state.gotoChar;
    DrawStatus(kits, state);
    DrawGrid(kits, state);
  }
  DrawCommandBar(kits);
}

void LoadCommand(EditorKits& kits, EditorState& state) {
  state.keptName = state.fontName;
  state.fontName.clear();
  if (AskFontName(kits, kLoadPrompt, state.fontName)) {
    LoadFontFile(kits, state);
    if (state.loadFailed) {
      state.fontName = state.keptName;
      state.loadFailed = false;
    }
  } else {
    // Given up: the name shown and the one a later Save offers stay the one in use.
    state.fontName = state.keptName;
  }
  DrawCommandBar(kits);
  DrawGrid(kits, state);
}

void SaveCommand(EditorKits& kits, EditorState& state) {
  if (AskFontName(kits, kSavePrompt, state.fontName)) SaveFontFile(kits, state);
  DrawCommandBar(kits);
  DrawStatus(kits, state);
}

void QuitQuestion(EditorKits& kits, EditorState& state) {
  constexpr int kQuestionCol = 7, kAnswerCol = 27;
  ClearPromptRow(kits);
  kits.crt.FastWrite("Quit:", kits.rows, 1, kAttrLabel);
  kits.crt.FastWrite("Are you sure? (Y/N)", kits.rows, kQuestionCol, kAttrText);
  kits.win.GotoXYAbs(kAnswerCol, kits.rows);
  for (;;) {
    const std::uint8_t key = kits.crt.ReadKey();
    // A key without a character is no answer, whatever its scan code reads as.
    if (key == 0) {
      kits.crt.ReadKey();
      continue;
    }
    if (key == 'Y' || key == 'y') {
      state.quitRequested = true;
      return;
    }
    if (key == 'N' || key == 'n') {
      DrawCommandBar(kits);
      return;
    }
  }
}

}  // namespace kf
