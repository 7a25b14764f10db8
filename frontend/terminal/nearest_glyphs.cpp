#include "frontend/terminal/nearest_glyphs.h"

#include <bit>

#include "platform/adapter/rom_fonts.h"

namespace kf {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

bool IsRomHeight(int height) { return height == 8 || height == 14 || height == 16; }

std::size_t GlyphOffset(const Adapter& adapter, int block, int code, int line) {
  return adapter.FontBlockBase(block) + static_cast<std::size_t>(code) * kGlyphSlotBytes +
         static_cast<std::size_t>(line);
}

std::uint64_t BlockChecksum(const Adapter& adapter, int block, int height) {
  std::uint64_t hash = kFnvOffset ^ static_cast<std::uint64_t>(height);
  for (int code = 0; code < kGlyphCount; ++code)
    for (int line = 0; line < height; ++line) {
      hash ^= adapter.Plane2(GlyphOffset(adapter, block, code, line));
      hash *= kFnvPrime;
    }
  return hash;
}

}  // namespace

// The standard font: the ROM font of the card's character height, or block 0 for a height
// no ROM font has.
void NearestGlyphs::LoadStandard(const Adapter& adapter) {
  const int height = adapter.CharHeight();
  const std::uint8_t* rom = IsRomHeight(height) ? RomFontFor(height) : nullptr;
  for (int code = 0; code < kGlyphCount; ++code)
    for (int line = 0; line < height; ++line)
      standard_[static_cast<std::size_t>(code) * kGlyphSlotBytes + static_cast<std::size_t>(line)] =
          rom != nullptr ? rom[code * height + line]
                         : adapter.Plane2(GlyphOffset(adapter, 0, code, line));
}

void NearestGlyphs::Sync(const Adapter& adapter) {
  if (synced_ && adapter.State().generation == generation_) return;
  synced_ = true;
  generation_ = adapter.State().generation;
  const int height = adapter.CharHeight();
  const std::uint64_t standardChecksum =
      IsRomHeight(height) ? 0 : BlockChecksum(adapter, 0, height);
  if (height != height_ || standardChecksum != standardChecksum_) {
    height_ = height;
    standardChecksum_ = standardChecksum;
    LoadStandard(adapter);
    for (BlockCache& cache : blocks_) cache.valid = false;
  }
  for (BlockCache& cache : blocks_) cache.checked = false;
}

NearestGlyphs::BlockCache& NearestGlyphs::CheckedBlock(const Adapter& adapter, int block) {
  BlockCache& cache = blocks_[static_cast<std::size_t>(block) % kFontBlocksMax];
  if (cache.checked) return cache;
  cache.checked = true;
  const std::uint64_t checksum = BlockChecksum(adapter, block, height_);
  if (!cache.valid || checksum != cache.checksum) {
    cache.valid = true;
    cache.checksum = checksum;
    cache.shown.fill(-1);
  }
  return cache;
}

std::uint8_t NearestGlyphs::ShownCode(const Adapter& adapter, int block, std::uint8_t code) {
  Sync(adapter);
  BlockCache& cache = CheckedBlock(adapter, block);
  std::int16_t& shown = cache.shown[code];
  if (shown < 0) {
    shown = Match(adapter, block, code);
    ++matches_;
  }
  return static_cast<std::uint8_t>(shown);
}

int NearestGlyphs::Distance(const std::array<std::uint8_t, kGlyphSlotBytes>& glyph,
                            int candidate) const {
  const std::uint8_t* rows = &standard_[static_cast<std::size_t>(candidate) * kGlyphSlotBytes];
  int distance = 0;
  for (int line = 0; line < height_; ++line)
    distance +=
        std::popcount(static_cast<unsigned>(glyph[static_cast<std::size_t>(line)] ^ rows[line]));
  return distance;
}

bool NearestGlyphs::IsBlankStandard(int code) const {
  for (int line = 0; line < height_; ++line)
    if (standard_[static_cast<std::size_t>(code) * kGlyphSlotBytes +
                  static_cast<std::size_t>(line)] != 0)
      return false;
  return true;
}

// The glyph's own code wins every tie: a shape as near its own standard letter as another
// (half-way between ; and :) is still read as what it is.
std::uint8_t NearestGlyphs::Match(const Adapter& adapter, int block, std::uint8_t code) const {
  std::array<std::uint8_t, kGlyphSlotBytes> glyph{};
  bool blank = true;
  for (int line = 0; line < height_; ++line) {
    glyph[static_cast<std::size_t>(line)] = adapter.Plane2(GlyphOffset(adapter, block, code, line));
    blank = blank && glyph[static_cast<std::size_t>(line)] == 0;
  }
  int best = code, bestDistance = Distance(glyph, code);
  if (bestDistance == 0) return code;
  if (blank) return kBlank;
  for (int candidate = 0; candidate < kGlyphCount && bestDistance > 0; ++candidate) {
    const int distance = Distance(glyph, candidate);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return IsBlankStandard(best) ? kBlank : static_cast<std::uint8_t>(best);
}

}  // namespace kf
