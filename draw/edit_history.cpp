#include "draw/edit_history.h"

#include <algorithm>

namespace kf {
namespace {

void AllCodes(std::vector<std::uint8_t>& codes) {
  codes.clear();
  for (int code = 0; code < kGlyphCount; ++code) codes.push_back(static_cast<std::uint8_t>(code));
}

}  // namespace

void EditStep::Add(std::uint8_t code, const Glyph& before, const Glyph& after) {
  for (GlyphChange& change : changes)
    if (change.code == code) {
      change.after = after;
      return;
    }
  changes.push_back({code, before, after});
}

bool EditStep::ChangesNothing() const {
  if (reshape && !(reshape->before == reshape->after)) return false;
  return std::all_of(changes.begin(), changes.end(),
                     [](const GlyphChange& change) { return change.before == change.after; }) &&
         std::all_of(labelChanges.begin(), labelChanges.end(),
                     [](const LabelChange& change) { return change.before == change.after; });
}

void EditHistory::Record(EditStep step) {
  if (step.ChangesNothing()) return;
  undone_.clear();
  done_.push_back({std::move(step), nextId_++});
  if (done_.size() > limit_) {
    baseId_ = done_.front().id;
    done_.pop_front();
  }
}

namespace {

// The font as it was before `step` (undo) or after it (redo), and the codes that changed.
// Each code stands in a step's changes once, so their order does not matter.
void PutBack(const EditStep& step, bool before, GlyphFont& font,
             std::vector<std::uint8_t>& changed) {
  for (const GlyphChange& change : step.changes) {
    font.glyphs[change.code] = before ? change.before : change.after;
    changed.push_back(change.code);
  }
  if (step.reshape) {
    font = before ? step.reshape->before : step.reshape->after;
    AllCodes(changed);
  }
  for (const LabelChange& change : step.labelChanges) {
    font.labels[change.code] = before ? change.before : change.after;
    changed.push_back(change.code);
  }
}

}  // namespace

bool EditHistory::Undo(GlyphFont& font, std::vector<std::uint8_t>& changed) {
  changed.clear();
  if (done_.empty()) return false;
  undone_.push_back(std::move(done_.back()));
  done_.pop_back();
  PutBack(undone_.back().step, true, font, changed);
  return true;
}

bool EditHistory::Redo(GlyphFont& font, std::vector<std::uint8_t>& changed) {
  changed.clear();
  if (undone_.empty()) return false;
  done_.push_back(std::move(undone_.back()));
  undone_.pop_back();
  PutBack(done_.back().step, false, font, changed);
  return true;
}

void EditHistory::Clear() {
  done_.clear();
  undone_.clear();
  baseId_ = savedId_ = nextId_++;
}

}  // namespace kf
