#include "platform/adapter/card_restorer.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/common/text_screen.h"

namespace kf {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{kGlyphCount} * kGlyphSlotBytes;

// The magic, version, size, generation and the lock: no program's to put back.
bool NeverPutBack(std::size_t offset) {
  const auto in = [offset](std::size_t begin, std::size_t size) {
    return offset >= begin && offset < begin + size;
  };
  return in(0, offsetof(AdapterState, kind)) ||
         in(offsetof(AdapterState, lockHolder), sizeof(AdapterState::lockHolder)) ||
         in(offsetof(AdapterState, lockWord), sizeof(AdapterState::lockWord));
}

}  // namespace

CardRestorer::Part CardRestorer::FontBlock(const Adapter& card, int block) {
  return {offsetof(AdapterState, plane2) + card.FontBlockBase(block), kBlockBytes};
}

CardRestorer::Part CardRestorer::BlockSpecifier() {
  return {offsetof(AdapterState, charMapSelect), sizeof(AdapterState::charMapSelect)};
}

CardRestorer::CardRestorer(Adapter& card, std::vector<Part> parts)
    : card_(card),
      parts_(std::move(parts)),
      found_(std::make_unique<AdapterState>()),
      left_(std::make_unique<std::uint8_t[]>(sizeof(AdapterState))),
      stored_(std::make_unique<bool[]>(sizeof(AdapterState))),
      watchedBefore_(nullptr) {
  CopyCardState(card_, *found_);
  watchedBefore_ = card_.Watch(this);
}

CardRestorer::~CardRestorer() { card_.Watch(watchedBefore_); }

void CardRestorer::Wrote(const AdapterState& state, std::size_t offset, std::size_t count,
                         std::size_t stride) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&state);
  for (std::size_t i = 0, at = offset; i < count && at < sizeof(AdapterState); ++i, at += stride) {
    left_[at] = bytes[at];
    stored_[at] = true;
  }
  if (watchedBefore_ != nullptr) watchedBefore_->Wrote(state, offset, count, stride);
}

void CardRestorer::PutBack() {
  CardAccess whole(card_);
  PutBackBytes();
}

void CardRestorer::PutBackBytes() {
  auto* now = reinterpret_cast<std::uint8_t*>(&card_.State());
  const auto* found = reinterpret_cast<const std::uint8_t*>(found_.get());
  for (const Part& part : parts_) {
    const std::size_t end = std::min(part.offset + part.size, sizeof(AdapterState));
    for (std::size_t at = part.offset; at < end; ++at)
      if (stored_[at] && now[at] == left_[at] && !NeverPutBack(at)) now[at] = found[at];
  }
  card_.Touch();  // a viewer must redraw
}

}  // namespace kf
