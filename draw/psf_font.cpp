// PSF, the Linux console's font format: version 1 (a 4-byte header, 8 pixels wide, 256 or 512
// glyphs) and version 2 (a 32-byte header of little-endian words). Only the glyph bytes of the
// half being edited are ever written back; header, other half and Unicode table stay as read.
#include <string>

#include "draw/font_formats.h"
#include "draw/transforms.h"

namespace kf {
namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36, kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::size_t kPsf1HeaderBytes = 4;
constexpr std::size_t kPsf2HeaderBytes = 32;
constexpr std::size_t kPsf2HeaderSizeAt = 8, kPsf2LengthAt = 16, kPsf2CharSizeAt = 20,
                      kPsf2HeightAt = 24, kPsf2WidthAt = 28;

std::uint32_t Le32(const std::vector<std::uint8_t>& data, std::size_t at) {
  return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
         static_cast<std::uint32_t>(data[at + 2]) << 16 |
         static_cast<std::uint32_t>(data[at + 3]) << 24;
}

// Where the glyphs are and how they are laid out.
struct PsfLayout {
  FontFormat format = FontFormat::kPsf1;
  std::size_t glyphsAt = 0;
  std::size_t count = 0;
  std::size_t charSize = 0;
  int height = 0, width = 0;
};

bool ReadLayout(const std::vector<std::uint8_t>& data, PsfLayout& layout, std::string& error) {
  if (data.size() >= kPsf1HeaderBytes && data[0] == kPsf1Magic0 && data[1] == kPsf1Magic1) {
    layout.format = FontFormat::kPsf1;
    layout.glyphsAt = kPsf1HeaderBytes;
    layout.count = (data[2] & kPsf1Mode512) ? 512 : 256;
    layout.charSize = data[3];
    layout.height = data[3];
    layout.width = kDrawMaxWidth;
  } else if (data.size() >= kPsf2HeaderBytes) {
    layout.format = FontFormat::kPsf2;
    layout.glyphsAt = Le32(data, kPsf2HeaderSizeAt);
    layout.count = Le32(data, kPsf2LengthAt);
    layout.charSize = Le32(data, kPsf2CharSizeAt);
    const std::uint32_t height = Le32(data, kPsf2HeightAt), width = Le32(data, kPsf2WidthAt);
    if (width == 0 || width > kDrawMaxWidth) {
      error = "its glyphs are " + std::to_string(width) + " pixels wide; kfdraw edits 1 to 8";
      return false;
    }
    layout.height = height > 0xFFFF ? 0xFFFF : static_cast<int>(height);
    layout.width = static_cast<int>(width);
  } else {
    error = "the PSF header is cut short";
    return false;
  }
  if (layout.height < 1 || layout.height > kDrawMaxHeight) {
    error = "its glyphs are " + std::to_string(layout.height) + " rows high; kfdraw edits 1 to 16";
    return false;
  }
  if (layout.charSize < static_cast<std::size_t>(layout.height) || layout.glyphsAt < 4 ||
      layout.glyphsAt > data.size() || layout.count > data.size() ||
      (data.size() - layout.glyphsAt) / layout.charSize < layout.count) {
    error = "the PSF file is damaged or cut short";
    return false;
  }
  return true;
}

std::size_t GlyphOffset(const PsfLayout& layout, int half, int code) {
  return layout.glyphsAt +
         (static_cast<std::size_t>(half) * kDrawGlyphCount + code) * layout.charSize;
}

}  // namespace

bool ReadPsfFont(const std::vector<std::uint8_t>& data, int half, GlyphFont& font,
                 FontFormat& format, std::string& error) {
  PsfLayout layout;
  if (!ReadLayout(data, layout, error)) return false;
  if (layout.count < kDrawGlyphCount) {
    error = "it has " + std::to_string(layout.count) + " glyphs; kfdraw edits 256 at a time";
    return false;
  }
  if (static_cast<std::size_t>(half + 1) * kDrawGlyphCount > layout.count) {
    error = "it has " + std::to_string(layout.count) + " glyphs, no half " + std::to_string(half);
    return false;
  }
  format = layout.format;
  font = GlyphFont{};
  font.shape = {layout.height, layout.width};
  for (int code = 0; code < kDrawGlyphCount; ++code) {
    const std::size_t at = GlyphOffset(layout, half, code);
    Glyph glyph{};
    for (int row = 0; row < layout.height; ++row) glyph[row] = data[at + row];
    font.glyphs[code] = Trimmed(glyph, font.shape);
  }
  return true;
}

bool PatchPsfFont(const GlyphFont& font, const FontOrigin& origin, std::vector<std::uint8_t>& out,
                  std::string& error) {
  PsfLayout layout;
  if (!ReadLayout(origin.data, layout, error)) return false;
  out = origin.data;
  for (int code = 0; code < kDrawGlyphCount; ++code) {
    // An unchanged glyph keeps its bytes, padding bits and all.
    if (font.glyphs[code] == origin.asRead.glyphs[code]) continue;
    const std::size_t at = GlyphOffset(layout, origin.half, code);
    for (int row = 0; row < layout.height; ++row) {
      const std::uint8_t keep = static_cast<std::uint8_t>(out[at + row] & ~RowMask(layout.width));
      out[at + row] = static_cast<std::uint8_t>(keep | font.glyphs[code][row]);
    }
  }
  return true;
}

std::vector<std::uint8_t> WriteNewPsfFont(const GlyphFont& font) {
  std::vector<std::uint8_t> data = {kPsf1Magic0, kPsf1Magic1, 0,
                                    static_cast<std::uint8_t>(font.shape.height)};
  const std::vector<std::uint8_t> glyphs = WriteRawFont(font);
  data.insert(data.end(), glyphs.begin(), glyphs.end());
  return data;
}

}  // namespace kf
