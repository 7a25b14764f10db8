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

bool EditHistory::Undo(GlyphFont& font, std::vector<std::uint8_t>& changed) {
  changed.clear();
  if (done_.empty()) return false;
  Entry entry = std::move(done_.back());
  done_.pop_back();
  for (auto change = entry.step.changes.rbegin(); change != entry.step.changes.rend(); ++change) {
    font.glyphs[change->code] = change->before;
    changed.push_back(change->code);
  }
  if (entry.step.reshape) {
    font = entry.step.reshape->before;
    AllCodes(changed);
  }
  for (const LabelChange& change : entry.step.labelChanges) {
    font.labels[change.code] = change.before;
    changed.push_back(change.code);
  }
  undone_.push_back(std::move(entry));
  return true;
}

bool EditHistory::Redo(GlyphFont& font, std::vector<std::uint8_t>& changed) {
  changed.clear();
  if (undone_.empty()) return false;
  Entry entry = std::move(undone_.back());
  undone_.pop_back();
  for (const GlyphChange& change : entry.step.changes) {
    font.glyphs[change.code] = change.after;
    changed.push_back(change.code);
  }
  if (entry.step.reshape) {
    font = entry.step.reshape->after;
    AllCodes(changed);
  }
  for (const LabelChange& change : entry.step.labelChanges) {
    font.labels[change.code] = change.after;
    changed.push_back(change.code);
  }
  done_.push_back(std::move(entry));
  return true;
}

void EditHistory::Clear() {
  done_.clear();
  undone_.clear();
  baseId_ = savedId_ = nextId_++;
}

}  // namespace kf
