// What each glyph of the font being edited stands for: its Unicode characters and sequences,
// as the file's own table gives them or, where the file says nothing, as code page 437 labels
// the first 256 codes. Written on the prompt row as blank-separated entries, a comma joining
// the characters of a sequence: "U+00E9 U+0065,U+0301".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "draw/glyph_font.h"
#include "fonts/font_formats.h"

namespace kf {

// The labels of the 256 glyphs of `half` as `source` gives them.
GlyphLabels LabelsOf(const fonts::Font& source, int half);
// Puts `labels` into glyphs 256 * half ... of `font`, when they differ from what it gives.
void CarryLabels(const GlyphLabels& labels, int half, fonts::Font& font);

// "U+00E9 U+0065,U+0301"; empty for a glyph that stands for nothing.
std::string LabelText(const fonts::GlyphUnicode& label);
// The text typed at the prompt; false when it is not such a list (nothing is changed then).
bool ParseLabelText(const std::string& text, fonts::GlyphUnicode& label);
// One code point written U+XXXX (4 to 6 hex digits, at most U+10FFFF), case ignored.
std::optional<char32_t> ParseCodePoint(const std::string& text);

// The first glyph that stands for `point` (as a character of its own, not in a sequence).
std::optional<std::uint8_t> GlyphForPoint(const GlyphLabels& labels, char32_t point);

}  // namespace kf
