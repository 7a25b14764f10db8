// Linux console fonts. PSF1: 36h 04h, mode, bytes per glyph; PSF2: a 32-byte little-endian
// header. Both are read with their header and Unicode table kept as they are.
#include <algorithm>
#include <cstring>

#include "fonts/font_codecs.h"
#include "platform/common/cp437.h"

namespace kf::fonts {
namespace {

constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::size_t kPsf1HeaderBytes = 4;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint16_t kPsf1EntryEnd = 0xFFFF;

constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t kPsf2HeaderBytes = 32;
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::uint8_t kPsf2EntryEnd = 0xFF;

std::uint32_t Le32(Bytes bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
         std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

bool StartsWith(Bytes bytes, std::span<const std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

FontError CheckGlyphCount(std::uint64_t count) {
  if (count == kGlyphCount || count == kDualGlyphs) return {};
  return Fail("it has " + std::to_string(count) + " glyphs; only fonts of 256 or 512 are read");
}

FontError CheckRows(std::uint64_t rows) {
  if (rows >= 1 && rows <= static_cast<std::uint64_t>(kMaxReadRows)) return {};
  if (rows == 0) return Fail("its glyphs have no rows");
  return TooTall(rows);
}

// The glyphs and the rest of the file, once the header is known good.
void TakeGlyphs(Bytes bytes, std::size_t headerBytes, std::size_t glyphBytes, Font& font) {
  font.psfHeader.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes));
  const auto glyphs = bytes.subspan(headerBytes, glyphBytes);
  std::copy(glyphs.begin(), glyphs.end(), font.rows.begin());
  const auto rest = bytes.subspan(headerBytes + glyphBytes);
  font.psfTrailer.assign(rest.begin(), rest.end());
}

FontError DecodePsf1(Bytes bytes, Font& font) {
  if (bytes.size() < kPsf1HeaderBytes) return Fail("the PSF1 header is cut short");
  const std::uint8_t mode = bytes[2];
  const int count = (mode & kPsf1Mode512) != 0 ? kDualGlyphs : kGlyphCount;
  const int rows = bytes[3];
  if (FontError error = CheckRows(rows)) return error;
  const std::size_t glyphBytes = static_cast<std::size_t>(count) * rows;
  if (bytes.size() - kPsf1HeaderBytes < glyphBytes)
    return Fail("truncated: " + std::to_string(count) + " glyphs of " + std::to_string(rows) +
                " bytes need " + std::to_string(kPsf1HeaderBytes + glyphBytes) +
                " bytes, the file has " + std::to_string(bytes.size()));
  font = BlankFont(count, rows, FontFormat::kPsf);
  TakeGlyphs(bytes, kPsf1HeaderBytes, glyphBytes, font);
  return {};
}

FontError DecodePsf2(Bytes bytes, Font& font) {
  if (bytes.size() < kPsf2HeaderBytes) return Fail("the PSF2 header is cut short");
  const std::uint32_t headerBytes = Le32(bytes, 8);
  const std::uint64_t count = Le32(bytes, 16);
  const std::uint64_t glyphSize = Le32(bytes, 20);
  const std::uint64_t height = Le32(bytes, 24);
  const std::uint64_t width = Le32(bytes, 28);
  if (headerBytes < kPsf2HeaderBytes || headerBytes > bytes.size())
    return Fail("the PSF2 header claims a size of " + std::to_string(headerBytes) + " bytes");
  if (width == 0 || width > static_cast<std::uint64_t>(kGlyphWidth)) return TooWide(width);
  if (FontError error = CheckRows(height)) return error;
  if (glyphSize != height)
    return Fail("the PSF2 header gives " + std::to_string(glyphSize) + " bytes per glyph for " +
                std::to_string(height) + " rows of one byte");
  if (count * glyphSize > bytes.size() - headerBytes)
    return Fail("the PSF2 header claims " + std::to_string(count) + " glyphs of " +
                std::to_string(glyphSize) + " bytes, more than the file's " +
                std::to_string(bytes.size()) + " bytes hold");
  if (FontError error = CheckGlyphCount(count)) return error;
  font = BlankFont(static_cast<int>(count), static_cast<int>(height), FontFormat::kPsf2);
  font.width = static_cast<int>(width);
  TakeGlyphs(bytes, headerBytes, static_cast<std::size_t>(count * glyphSize), font);
  return {};
}

FontError CheckPsfShape(const Font& font) {
  if (font.glyphCount != kGlyphCount && font.glyphCount != kDualGlyphs)
    return Fail("a PSF font holds 256 or 512 glyphs, not " + std::to_string(font.glyphCount));
  if (font.height > 255) return Fail("glyphs are too tall for PSF1");
  return {};
}

}  // namespace

FontError DecodePsf(Bytes bytes, Font& font) {
  if (StartsWith(bytes, kPsf1Magic)) return DecodePsf1(bytes, font);
  if (StartsWith(bytes, kPsf2Magic)) return DecodePsf2(bytes, font);
  return Fail("it is not a PSF font (no PSF1 or PSF2 magic number)");
}

FontError EncodePsf1(const Font& font, std::vector<std::uint8_t>& out) {
  if (FontError error = CheckPsfShape(font)) return error;
  out = {kPsf1Magic[0], kPsf1Magic[1],
         static_cast<std::uint8_t>(kPsf1ModeHasTable |
                                   (font.glyphCount == kDualGlyphs ? kPsf1Mode512 : 0)),
         static_cast<std::uint8_t>(font.height)};
  out.insert(out.end(), font.rows.begin(), font.rows.end());
  for (int g = 0; g < font.glyphCount; ++g) {
    if (g < kGlyphCount) PutLe16(out, Cp437FontLabel(g));
    PutLe16(out, kPsf1EntryEnd);
  }
  return {};
}

FontError EncodePsf2(const Font& font, std::vector<std::uint8_t>& out) {
  if (FontError error = CheckPsfShape(font)) return error;
  out = {kPsf2Magic[0], kPsf2Magic[1], kPsf2Magic[2], kPsf2Magic[3]};
  PutLe32(out, 0);  // version
  PutLe32(out, kPsf2HeaderBytes);
  PutLe32(out, kPsf2HasTable);
  PutLe32(out, static_cast<std::uint32_t>(font.glyphCount));
  PutLe32(out, static_cast<std::uint32_t>(font.height));
  PutLe32(out, static_cast<std::uint32_t>(font.height));
  PutLe32(out, static_cast<std::uint32_t>(font.width));
  out.insert(out.end(), font.rows.begin(), font.rows.end());
  for (int g = 0; g < font.glyphCount; ++g) {
    if (g < kGlyphCount) {
      std::string utf8;
      AppendUtf8(utf8, Cp437FontLabel(g));
      out.insert(out.end(), utf8.begin(), utf8.end());
    }
    out.push_back(kPsf2EntryEnd);
  }
  return {};
}

FontError EncodePsfLikeSource(const Font& font, std::vector<std::uint8_t>& out) {
  if (font.psfHeader.empty()) return EncodePsf1(font, out);
  if (font.rows.size() != font.rowsAsRead.size())
    return Fail("the glyphs no longer match the PSF header they were read with");
  out = font.psfHeader;
  out.insert(out.end(), font.rows.begin(), font.rows.end());
  out.insert(out.end(), font.psfTrailer.begin(), font.psfTrailer.end());
  return {};
}

}  // namespace kf::fonts
