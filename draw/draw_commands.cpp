// The commands that ask on the prompt row (go to, sample text, save, open, quit) and the page
// of all keys. Every answer is typed in the input fields kfedit uses.
#include <charconv>

#include "draw/draw_names.h"
#include "draw/glyph_labels.h"
#include "draw/kfdraw.h"
#include "kits/fields/fields.h"
#include "kits/prompt/prompt_row.h"
#include "platform/dos/dos_file.h"
#include "platform/files/safe_save.h"

namespace kf {
namespace {

constexpr std::uint8_t kNumberWidth = 8;  // U+10FFFF
constexpr std::uint8_t kLabelWidth = 70;  // ten code points
constexpr std::uint8_t kNameWidth = 70;
constexpr std::uint8_t kSampleWidth = kDrawSampleWidth;
constexpr int kKeysPageSlot = 1;

std::uint8_t PromptRow(const DrawKits& kits) { return static_cast<std::uint8_t>(kits.rows); }

}  // namespace

bool AskText(DrawKits& kits, const std::string& prompt, std::uint8_t width, std::string& text,
             const CharacterCode& code) {
  ClearPromptRow(kits);
  kits.crt.FastWrite(prompt, kits.rows, 1, kDrawLabel);
  EditTextField(kits.win, static_cast<std::uint8_t>(prompt.size() + 2), PromptRow(kits), width, "",
                kFrameNone, text, code);
  return lastFieldKey != kCharEscape;
}

namespace {

// A file name, offering `name`; false when left with Escape.
bool AskFileName(DrawKits& kits, const std::string& prompt, std::string& name) {
  // A name longer than the field, or with a character it cannot show, is not offered: cut
  // short or changed, it would name another file.
  std::string text = NameInField(name).value_or("");
  if (text.size() > kNameWidth) text.clear();
  if (!AskText(kits, prompt, kNameWidth, text)) return false;
  name = NameFromField(text);
  return true;
}

// The sample is typed in the font itself: each character as the code the font gives it.
bool AskSampleText(DrawKits& kits, const DrawState& state, std::string& text) {
  const FieldSettings kept = fieldSettings;
  fieldSettings.fieldForeground = kDrawGlyph & 0x0F;
  fieldSettings.padChar = ' ';  // a blank of the font being edited need not be blank
  const GlyphLabels& labels = state.font.labels;
  const bool given = AskText(kits, "Sample text:", kSampleWidth, text,
                             [&labels](char32_t character) -> std::optional<std::uint8_t> {
                               const auto code = GlyphForPoint(labels, character);
                               if (code == std::uint8_t{0}) return std::nullopt;
                               return code;
                             });
  fieldSettings = kept;
  return given;
}

void GotoCodePoint(DrawKits& kits, DrawState& state, const std::string& text) {
  const std::optional<char32_t> point = ParseCodePoint(text);
  const std::optional<std::uint8_t> code =
      point ? GlyphForPoint(state.font.labels, *point) : std::nullopt;
  if (!code) {
    RefusalBeep(kits);
    ShowNote(kits, state,
             point ? "No glyph stands for " + text
                   : "Not a code point: " + text + " (U+0000 to U+10FFFF, such as U+00E9)");
    return;
  }
  DrawCommandRow(kits);
  SelectGlyph(kits, state, *code);
}

// Writes the font under `name` in the format of `origin`; `saved` then describes the file.
bool WriteFont(const DrawState& state, const std::string& name, const FontOrigin& origin,
               FontOrigin& saved, std::string& reason) {
  std::vector<std::uint8_t> bytes;
  if (!EncodeDrawFile(state.font, origin, bytes, saved, reason)) return false;
  return SaveFileSafely(name, bytes, reason) == kDosOk;
}

// A new name keeps the font's format and what the file held beside the glyphs, unless its
// ending names another format; PSF1 and PSF2 are one format here.
FontOrigin OriginForSaveAs(const FontOrigin& current, const GlyphFont& font,
                           const std::string& name) {
  FontOrigin named = OriginForName(name, font.shape);
  auto family = [](fonts::FontFormat format) {
    return format == fonts::FontFormat::kPsf2 ? fonts::FontFormat::kPsf : format;
  };
  if (family(named.Format()) != family(current.Format())) return named;
  FontOrigin kept = current;
  if (kept.gzipped != named.gzipped) kept.gzipHeader.clear();
  kept.gzipped = named.gzipped;
  return kept;
}

}  // namespace

std::optional<std::uint8_t> ParseGlyphNumber(const std::string& text) {
  if (text.size() == 2 && text[0] == '\'') return static_cast<std::uint8_t>(text[1]);
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  int value = -1;
  const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
  if (first == last || error != std::errc() || end != last || value < 0 || value > 255)
    return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

bool AskYesNo(DrawKits& kits, const std::string& question) {
  ClearPromptRow(kits);
  kits.crt.FastWrite(question + " (y/n)", kits.rows, 1, kDrawLabel);
  kits.win.GotoXYAbs(static_cast<int>(question.size()) + 8, kits.rows);
  for (;;) {
    const std::uint8_t key = kits.crt.ReadKey();
    if (key == 0) {
      kits.crt.ReadKey();  // the scan code: no answer
      continue;
    }
    if (key == 'y' || key == 'Y') return true;
    if (key == 'n' || key == 'N' || key == kCharEscape) {
      DrawCommandRow(kits);
      return false;
    }
  }
}

void GotoGlyphCommand(DrawKits& kits, DrawState& state) {
  std::string text;
  if (!AskText(kits, "Go to glyph (65, 0x41, 'A or U+0041):", kNumberWidth, text)) {
    DrawCommandRow(kits);
    return;
  }
  if (text.size() > 2 && (text[0] == 'U' || text[0] == 'u') && text[1] == '+')
    return GotoCodePoint(kits, state, text);
  const std::optional<std::uint8_t> code = ParseGlyphNumber(text);
  if (!code) {
    RefusalBeep(kits);
    ShowNote(kits, state,
             "Not a glyph number: " + text + " (0 to 255, 0x00 to 0xFF, or ' and a character)");
    return;
  }
  DrawCommandRow(kits);
  SelectGlyph(kits, state, *code);
}

void EditLabelsCommand(DrawKits& kits, DrawState& state) {
  const std::uint8_t code = state.currentChar;
  std::string text = LabelText(state.font.labels[code]);
  if (text.size() > kLabelWidth) {
    // Cut short it would say something else, and offered empty it would be lost.
    RefusalBeep(kits);
    ShowNote(kits, state, "Too many code points to edit on the prompt row: " + text);
    return;
  }
  if (!AskText(kits, "Unicode:", kLabelWidth, text)) {
    DrawCommandRow(kits);
    return;
  }
  fonts::GlyphUnicode label;
  if (!ParseLabelText(text, label)) {
    RefusalBeep(kits);
    ShowNote(kits, state, "Not a list of code points: " + text + " (such as U+00E9 U+0065,U+0301)");
    return;
  }
  DrawCommandRow(kits);
  EditStep step;
  step.labelChanges.push_back({code, state.font.labels[code], label});
  state.font.labels[code] = label;
  state.history.Record(std::move(step));
  ShowLabelsChanged(kits, state, {code});
}

void SampleTextCommand(DrawKits& kits, DrawState& state) {
  std::string text = state.sample;
  if (AskSampleText(kits, state, text)) state.sample = text;
  DrawCommandRow(kits);
  DrawSampleLine(kits, state);
}

void SaveDrawCommand(DrawKits& kits, DrawState& state, bool askName) {
  std::string name = state.fileName;
  FontOrigin origin = state.origin;
  if (askName || name.empty()) {
    if (!AskFileName(kits, "Save as:", name)) {
      DrawCommandRow(kits);
      return;
    }
    if (name.empty()) {
      ShowNote(kits, state, "Not saved: no file name given");
      return;
    }
    origin = OriginForSaveAs(state.origin, state.font, name);
  }
  // Another program may have put a new file under the name since it was read or saved here.
  const std::optional<FileStamp> now = StampOf(name);
  const bool sameFile = name == state.fileName && state.origin.stamp;
  if (sameFile && now && !(*now == *state.origin.stamp) &&
      !AskYesNo(kits, name + " has changed on the disk since it was read. Overwrite it?")) {
    ShowNote(kits, state, "Not saved: " + name + " is as the other program left it");
    return;
  }
  FontOrigin saved;
  std::string reason;
  if (!WriteFont(state, name, origin, saved, reason)) {
    RefusalBeep(kits);
    ShowNote(kits, state, "Could not save " + ShownName(name) + ": " + reason);
    return;
  }
  state.origin = std::move(saved);
  state.origin.stamp = StampOf(name);
  state.fileName = name;
  state.history.MarkSaved();
  DrawStatusLine(kits, state);
  ShowNote(kits, state, "Saved " + ShownName(name));
}

void OpenFontCommand(DrawKits& kits, DrawState& state) {
  if (state.history.Modified() && !AskYesNo(kits, "The font has unsaved changes. Open another?"))
    return;
  std::string name;
  if (!AskFileName(kits, "Open:", name) || name.empty()) {
    DrawCommandRow(kits);
    return;
  }
  GlyphFont font;
  FontOrigin origin;
  std::string reason;
  const fonts::CodePage* page = state.codePage ? &*state.codePage : nullptr;
  switch (OpenDrawFont(name, 0, font, origin, reason, page)) {
    case OpenResult::kMissing:
      RefusalBeep(kits);
      ShowNote(kits, state, "Not opened: " + ShownName(name) + ": no such file");
      return;
    case OpenResult::kRefused:
      RefusalBeep(kits);
      ShowNote(kits, state, "Not opened: " + ShownName(name) + ": " + reason);
      return;
    case OpenResult::kOpened:
      break;
  }
  state.font = font;
  state.origin = std::move(origin);
  state.fileName = name;
  state.history.Clear();
  ShowWholeFontAgain(kits, state);
}

void QuitDrawCommand(DrawKits& kits, DrawState& state) {
  if (!state.otherFont) {
    if (state.history.Modified() && !AskYesNo(kits, "The font has unsaved changes. Quit anyway?"))
      return;
    state.quitRequested = true;
    return;
  }
  // Once for each of the two fonts that has unsaved changes, naming it.
  auto leave = [&kits](int number, const std::string& fileName, const EditHistory& history) {
    const std::string name = fileName.empty() ? "(no name)" : fileName;
    return !history.Modified() || AskYesNo(kits, "Font " + std::to_string(number) + " (" + name +
                                                     ") has unsaved changes. Quit anyway?");
  };
  const OpenDrawnFont& other = *state.otherFont;
  if (!leave(state.shownFont, state.fileName, state.history)) return;
  if (!leave(3 - state.shownFont, other.fileName, other.history)) return;
  state.quitRequested = true;
}

void ShowKeysPage(DrawKits& kits) {
  static constexpr const char* kLines[] = {
      "kfdraw keys",
      "",
      "  Arrows          move the pixel cursor (round at the edges)",
      "  Space           set or clear the pixel under the cursor",
      "  PgUp, PgDn      previous, next glyph",
      "  g               go to a glyph: 65, 0x41, 'A or U+0041",
      "  U               what the glyph stands for: U+00E9 U+0065,U+0301",
      "  Shift+arrows    shift the glyph one pixel (the edge falls off)",
      "  m, M            mirror left-right, top-bottom",
      "  r               turn 90 degrees clockwise (square glyphs only)",
      "  i, x, f         invert, clear, fill",
      "  b, B, /         bold, thin, slant (one column per N rows, asked)",
      "  [, ], Esc       start, end of a range of glyphs; drop the range",
      "  c, v            copy the glyph or range, paste from the current glyph on",
      "  +, -, =         insert, delete, duplicate the cursor's row in every glyph",
      "  u, Ctrl-R       undo, redo",
      "  t, P            edit the sample line, the proof page (1-8 colours)",
      "  s, w, o, Tab    save, save as, open another file, show the other font",
      "  q               quit (asks when there are unsaved changes)",
      "",
      "Mouse: left sets pixels, right clears them, held to draw; a click in the",
      "table picks a glyph, a drag there a range; the wheel pages. Shift+arrows,",
      "m, M, i, x, f, b, B and / act on every glyph of a range.",
      "Press any key to go back.",
  };
  const bool saved = kits.win.SaveScreen(kKeysPageSlot);
  kits.crt.ClrScr();
  int row = 2;
  for (const char* line : kLines) kits.crt.FastWrite(line, row++, 3, kDrawText);
  WaitForKey(kits.crt);
  if (saved) kits.win.RestoreScreen(kKeysPageSlot);
}

}  // namespace kf
