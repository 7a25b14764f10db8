#include "platform/common/font_labels.h"

#include <optional>

namespace kf {
namespace {

constexpr int kBlocks = 8;
std::array<std::optional<FontBlockLabels>, kBlocks> labelled;

struct Range {
  char32_t first, last;
};

// Controls, combining marks, and the East Asian wide and fullwidth ranges, which a terminal
// draws over two cells; private use and unassigned planes, which it draws as it likes.
constexpr Range kNotOneCell[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F},   {0x0483, 0x0489},
    {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0x1100, 0x115F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},   {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20FF}, {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xD800, 0xF8FF},
    {0xF900, 0xFAFF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFE30, 0xFE4F},   {0xFEFF, 0xFEFF},
    {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0xFFF0, 0xFFFF}, {0x1F000, 0x1FAFF}, {0x20000, 0x10FFFF},
};

}  // namespace

bool ShowsInOneCell(char32_t point) {
  for (const Range& range : kNotOneCell)
    if (point >= range.first && point <= range.last) return false;
  return true;
}

void LabelFontBlock(int block, const FontBlockLabels& labels) {
  if (block < 0 || block >= kBlocks) return;
  FontBlockLabels shown{};
  for (std::size_t code = 0; code < labels.size(); ++code)
    shown[code] = ShowsInOneCell(labels[code]) ? labels[code] : 0;
  labelled[static_cast<std::size_t>(block)] = shown;
}

void UnlabelFontBlock(int block) {
  if (block >= 0 && block < kBlocks) labelled[static_cast<std::size_t>(block)].reset();
}

char32_t FontBlockLabel(int block, std::uint8_t code) {
  if (block < 0 || block >= kBlocks || !labelled[static_cast<std::size_t>(block)]) return 0;
  return (*labelled[static_cast<std::size_t>(block)])[code];
}

}  // namespace kf
