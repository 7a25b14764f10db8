// Ranges of glyphs and the edits that act on many glyphs at once: every glyph of the range (or
// the current glyph when there is none) as one undo step, the clipboard of one glyph or many,
// and the scanlines inserted, deleted or duplicated across the whole font.

#include "draw/font_rows.h"
#include "draw/kfdraw.h"
#include "draw/transforms.h"
#include "kits/fields/fields.h"
#include "kits/prompt/prompt_row.h"

namespace kf {
namespace {

constexpr std::uint8_t kSlantFieldWidth = 3;

void RedrawTable(DrawKits& kits, const DrawState& state) { DrawSetTable(kits, state); }

// The codes an edit acts on: the range, or the current glyph.
std::pair<int, int> Selection(const DrawState& state) {
  if (state.range) return {state.range->first, state.range->last};
  return {state.currentChar, state.currentChar};
}

template <typename Change>
void ChangeSelection(DrawKits& kits, DrawState& state, Change change) {
  const auto [first, last] = Selection(state);
  EditStep step;
  for (int code = first; code <= last; ++code) {
    const Glyph& before = state.font.glyphs[code];
    step.Add(static_cast<std::uint8_t>(code), before, change(before));
  }
  ApplyStep(kits, state, std::move(step));
}

}  // namespace

bool InRange(const DrawState& state, int code) {
  return state.range && code >= state.range->first && code <= state.range->last;
}

void SetRange(DrawKits& kits, DrawState& state, std::uint8_t from, std::uint8_t to) {
  state.range = DrawState::GlyphRange{std::min(from, to), std::max(from, to)};
  RedrawTable(kits, state);
}

// `[` and `]` set one end at the current glyph; the other end is the one set before, or the
// current glyph too.
void MarkRangeEnd(DrawKits& kits, DrawState& state, bool start) {
  const std::uint8_t here = state.currentChar;
  std::uint8_t other = here;
  if (state.range) other = start ? state.range->last : state.range->first;
  if (start && other < here) other = here;
  if (!start && other > here) other = here;
  state.rangeMark = here;
  SetRange(kits, state, here, other);
}

void DropRange(DrawKits& kits, DrawState& state) {
  if (!state.range) return;
  state.range.reset();
  state.rangeMark.reset();
  RedrawTable(kits, state);
}

void TransformSelection(DrawKits& kits, DrawState& state,
                        Glyph (*transform)(const Glyph&, GlyphShape)) {
  const GlyphShape shape = state.font.shape;
  ChangeSelection(kits, state, [&](const Glyph& glyph) { return transform(glyph, shape); });
}

void SlantCommand(DrawKits& kits, DrawState& state) {
  std::string text = std::to_string(kSlantDefaultRows);
  const bool given =
      AskText(kits, "Slant one column per how many rows (1-16):", kSlantFieldWidth, text);
  DrawCommandRow(kits);
  if (!given) return;
  int rows = 0;
  if (!SmallNumber(text, kSlantMinRows, kSlantMaxRows, rows)) {
    RefusalBeep(kits);
    ShowNote(kits, state, "Not slanted: " + text + " is not a number of rows from 1 to 16");
    return;
  }
  const GlyphShape shape = state.font.shape;
  const int baseline = BaselineRow(state.font);
  ChangeSelection(kits, state,
                  [&](const Glyph& glyph) { return Slanted(glyph, shape, rows, baseline); });
}

void CopySelection(DrawState& state) {
  const auto [first, last] = Selection(state);
  state.clipboard.assign(state.font.glyphs.begin() + first, state.font.glyphs.begin() + last + 1);
}

// From the current glyph on, what goes past the last glyph of the set left off.
void PasteClipboard(DrawKits& kits, DrawState& state) {
  if (state.clipboard.empty()) return RefusalBeep(kits);
  EditStep step;
  int code = state.currentChar;
  for (const Glyph& glyph : state.clipboard) {
    if (code >= kGlyphCount) break;
    step.Add(static_cast<std::uint8_t>(code), state.font.glyphs[code],
             Trimmed(glyph, state.font.shape));
    ++code;
  }
  ApplyStep(kits, state, std::move(step));
}

void EditRowsCommand(DrawKits& kits, DrawState& state, std::uint8_t key) {
  const RowEdit edit = key == '+'   ? RowEdit::kInsertBlank
                       : key == '-' ? RowEdit::kDelete
                                    : RowEdit::kDuplicate;
  GlyphFont after = state.font;
  if (!EditFontRows(after, edit, state.cursorRow)) return RefusalBeep(kits);
  EditStep step;
  step.reshape = EditStep::Reshape{state.font, after};
  state.font = std::move(after);
  state.history.Record(std::move(step));
  ShowWholeFontAgain(kits, state);
}

}  // namespace kf
