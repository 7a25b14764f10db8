// What the glyphs a program loaded into a font block stand for, so that a text terminal,
// which cannot draw them, shows each as the character it is rather than the standard one
// nearest to its shape. Kept for this process only, by the program that loaded the block.
#pragma once

#include <array>
#include <cstdint>

namespace kf {

using FontBlockLabels = std::array<char32_t, 256>;

// Labels the glyphs of `block` (0 for a glyph that stands for nothing); a label that a
// terminal cannot show in one cell of its own (a control, a combining or a wide character)
// is left out.
void LabelFontBlock(int block, const FontBlockLabels& labels);
void UnlabelFontBlock(int block);
// The label of glyph `code` of `block`, or 0.
char32_t FontBlockLabel(int block, std::uint8_t code);

// Whether a terminal shows `point` as one character in one cell.
bool ShowsInOneCell(char32_t point);

}  // namespace kf
