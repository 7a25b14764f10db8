// A terminal has only its own font, close to the card's standard one. A cell that the card
// draws from a font block whose glyph differs from the standard glyph shows instead the
// standard character whose glyph is nearest to it (fewest differing pixels), so loaded glyphs
// still show their shape; of equally near ones its own code; blank glyphs show as blanks.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/adapter.h"
#include "platform/common/text_screen.h"

namespace kf {

inline constexpr int kFontBlocksMax = 8;

class NearestGlyphs {
 public:
  // The code whose standard glyph the terminal shows for `code` drawn from `block`.
  std::uint8_t ShownCode(const Adapter& adapter, int block, std::uint8_t code);

  // How many glyphs have been matched since construction (each is matched once until plane 2
  // changes).
  unsigned long Matches() const { return matches_; }

 private:
  struct BlockCache {
    bool checked = false;  // checksum compared since the card last changed
    bool valid = false;
    std::uint64_t checksum = 0;
    std::array<std::int16_t, kGlyphCount> shown{};
  };

  void Sync(const Adapter& adapter);
  void LoadStandard(const Adapter& adapter);
  BlockCache& CheckedBlock(const Adapter& adapter, int block);
  std::uint8_t Match(const Adapter& adapter, int block, std::uint8_t code) const;
  int Distance(const std::array<std::uint8_t, kGlyphSlotBytes>& glyph, int candidate) const;
  bool IsBlankStandard(int code) const;

  std::uint32_t generation_ = 0;
  bool synced_ = false;
  int height_ = 0;
  std::uint64_t standardChecksum_ = 0;
  std::array<std::uint8_t, kGlyphCount * kGlyphSlotBytes> standard_{};
  std::array<BlockCache, kFontBlocksMax> blocks_{};
  unsigned long matches_ = 0;
};

}  // namespace kf
