// The per-format readers and writers behind font_formats.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/convert/font_formats.h"

namespace kf::fonts {

using Bytes = std::span<const std::uint8_t>;

FontError Fail(std::string what);
// A blank font of `count` glyphs of `height` rows.
Font BlankFont(int count, int height, FontFormat source);
// Lower-case hex with a 0x prefix, as the messages write codes.
std::string Hex(std::uint32_t value);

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
