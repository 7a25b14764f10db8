// Undo and redo: every change to the font is one step of glyph changes (one glyph for a key,
// all the glyphs a mouse drag touched for the drag) or of what a glyph stands for. The history
// outlives saves, and knows whether the font now differs from what was last read or saved.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "draw/glyph_font.h"

namespace kf {

inline constexpr std::size_t kHistorySteps = 4096;

struct GlyphChange {
  std::uint8_t code = 0;
  Glyph before{}, after{};
};

struct LabelChange {
  std::uint8_t code = 0;
  fonts::GlyphUnicode before, after;
};

struct EditStep {
  std::vector<GlyphChange> changes;
  // A change of the whole font (its height, its rows), kept whole, glyph changes aside.
  struct Reshape {
    GlyphFont before, after;
  };
  std::optional<Reshape> reshape;
  std::vector<LabelChange> labelChanges;
  // Adds a change of `code`; a glyph changed again keeps its first `before`.
  void Add(std::uint8_t code, const Glyph& before, const Glyph& after);
  bool ChangesNothing() const;
};

class EditHistory {
 public:
  EditHistory() = default;
  explicit EditHistory(std::size_t limit) : limit_(limit) {}

  // A step already applied to the font; the steps that could be redone are gone.
  void Record(EditStep step);
  // Puts the font back as before the last step, or again after the last undone one; false
  // when there is none. `changed` takes the codes of the glyphs that changed (all of them when
  // the font's height or rows changed).
  bool Undo(GlyphFont& font, std::vector<std::uint8_t>& changed);
  bool Redo(GlyphFont& font, std::vector<std::uint8_t>& changed);

  // The font as it stands is the one on the disk.
  void MarkSaved() { savedId_ = CurrentId(); }
  bool Modified() const { return CurrentId() != savedId_; }
  void Clear();

 private:
  struct Entry {
    EditStep step;
    std::uint64_t id;
  };
  std::uint64_t CurrentId() const { return done_.empty() ? baseId_ : done_.back().id; }

  std::size_t limit_ = kHistorySteps;
  std::deque<Entry> done_;
  std::vector<Entry> undone_;
  std::uint64_t nextId_ = 1;
  // The id of the font before the oldest step kept.
  std::uint64_t baseId_ = 0;
  std::uint64_t savedId_ = 0;
};

}  // namespace kf
