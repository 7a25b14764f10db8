// The per-format readers and writers behind font_formats.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fonts/font_formats.h"
#include "platform/common/cp437.h"

namespace kf::fonts {

using Bytes = std::span<const std::uint8_t>;

FontError Fail(std::string what);
// Glyphs the 8 x 16 cell cannot hold, refused in the same words by every reader.
FontError TooWide(std::uint64_t pixels);
FontError TooTall(std::uint64_t rows);
// Rows above the baseline where a font gives none that fits: three quarters of its rows.
inline int DefaultAscent(int rows) { return rows - rows / 4; }
// A blank font of `count` glyphs of `height` rows.
Font BlankFont(int count, int height, FontFormat source);

FontError DecodeRaw(Bytes bytes, Font& font);
FontError DecodePsf(Bytes bytes, Font& font);
FontError DecodeBitmapFont(Bytes bytes, FontFormat format, Font& font);  // BDF and PCF
FontError DecodePng(Bytes bytes, Font& font);
FontError DecodeYaff(Bytes bytes, Font& font);

FontError EncodeRaw(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodePsf1(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodePsf2(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodePsfLikeSource(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodeBdf(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodeBdfLikeSource(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodePng(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodeYaff(const Font& font, std::vector<std::uint8_t>& out);

}  // namespace kf::fonts
