#include "draw/draw_file.h"

#include <cstring>

#include "draw/transforms.h"

namespace kf {
namespace {

using fonts::FontFormat;

bool StartsWith(const std::vector<std::uint8_t>& data, std::string_view magic) {
  return data.size() >= magic.size() && std::memcmp(data.data(), magic.data(), magic.size()) == 0;
}

// The name's ending decides, except that a file whose name says nothing (a raw font by
// default) but whose bytes plainly are another format is read as that format.
FontFormat FormatOf(const std::string& name, const std::vector<std::uint8_t>& data) {
  const FontFormat named = fonts::FormatForName(name);
  if (named != FontFormat::kRaw) return named;
  if (StartsWith(data, "\x72\xb5\x4a\x86")) return FontFormat::kPsf2;
  if (StartsWith(data, "STARTFONT")) return FontFormat::kBdf;
  if (StartsWith(data,
                 "\x01"
                 "fcp"))
    return FontFormat::kPcf;
  if (StartsWith(data, "\x89PNG\r\n\x1a\n")) return FontFormat::kPng;
  // A PSF1's magic is only two bytes, which a raw font may start with too.
  if (StartsWith(data, "\x36\x04") && data.size() % kGlyphCount != 0) return FontFormat::kPsf;
  return FontFormat::kRaw;
}

// Glyph `code` of the edited half as kfdraw holds it.
Glyph GlyphOf(const fonts::Font& font, int half, int code, GlyphShape shape) {
  Glyph glyph{};
  const std::uint8_t* rows = font.Glyph(half * kGlyphCount + code);
  for (int row = 0; row < shape.height; ++row) glyph[row] = rows[row];
  return Trimmed(glyph, shape);
}

fonts::Font BlankFont(FontFormat format, GlyphShape shape) {
  fonts::Font font;
  font.glyphCount = kGlyphCount;
  font.height = shape.height;
  font.width = shape.width;
  font.rows.assign(static_cast<std::size_t>(kGlyphCount * shape.height), 0);
  font.rowsAsRead = font.rows;
  font.source = format;
  font.ascent = shape.height - shape.height / 4;
  return font;
}

}  // namespace

FontOrigin OriginForName(const std::string& name, GlyphShape shape) {
  FontOrigin origin;
  origin.source = BlankFont(fonts::FormatForName(name, &origin.gzipped), shape);
  return origin;
}

OpenResult OpenDrawFont(const std::string& name, int half, GlyphFont& font, FontOrigin& origin,
                        std::string& error) {
  std::vector<std::uint8_t> data;
  bool missing = false;
  if (const fonts::FontError failure = fonts::ReadFileBytes(name, data, &missing)) {
    if (missing) return OpenResult::kMissing;
    error = failure.what;
    return OpenResult::kRefused;
  }
  return OpenDrawFontBytes(name, std::move(data), half, font, origin, error) ? OpenResult::kOpened
                                                                             : OpenResult::kRefused;
}

bool OpenDrawFontBytes(const std::string& name, std::vector<std::uint8_t> data, int half,
                       GlyphFont& font, FontOrigin& origin, std::string& error) {
  FontOrigin read;
  read.half = half;
  read.onDisk = true;
  if (fonts::IsGzip(data)) {
    read.gzipped = true;
    const std::vector<std::uint8_t> packed = std::move(data);
    if (const fonts::FontError failure = fonts::Gunzip(packed, data, &read.gzipHeader)) {
      error = failure.what;
      return false;
    }
  }
  fonts::FontError failure = fonts::DecodeFont(data, FormatOf(name, data), read.source);
  if (!failure) failure = fonts::CheckFitsCell(read.source);
  if (failure) {
    error = failure.what;
    return false;
  }
  if (half >= read.source.glyphCount / kGlyphCount) {
    error = "it has " + std::to_string(read.source.glyphCount) + " glyphs, no half " +
            std::to_string(half);
    return false;
  }
  GlyphFont glyphs;
  glyphs.shape = {read.source.height, read.source.width};
  for (int code = 0; code < kGlyphCount; ++code)
    glyphs.glyphs[code] = GlyphOf(read.source, half, code, glyphs.shape);
  font = glyphs;
  origin = std::move(read);
  return true;
}

bool EncodeDrawFont(const GlyphFont& font, const FontOrigin& origin,
                    std::vector<std::uint8_t>& data, FontOrigin& saved, std::string& error) {
  fonts::Font out = origin.source;
  const std::uint8_t pixels = RowMask(font.shape.width);
  for (int code = 0; code < kGlyphCount; ++code) {
    // An unchanged glyph keeps its bytes, padding bits and all.
    if (GlyphOf(out, origin.half, code, font.shape) == font.glyphs[code]) continue;
    std::uint8_t* rows = out.Glyph(origin.half * kGlyphCount + code);
    for (int row = 0; row < font.shape.height; ++row)
      rows[row] = static_cast<std::uint8_t>((rows[row] & ~pixels) | font.glyphs[code][row]);
  }
  const fonts::FontError failure =
      origin.onDisk ? fonts::EncodeLikeSource(out, data) : fonts::EncodeFont(out, out.source, data);
  if (failure) {
    error = failure.what;
    return false;
  }
  // What later saves compare with and keep: the file as it will be.
  saved = origin;
  saved.onDisk = true;
  if (fonts::DecodeFont(data, out.source, saved.source)) {
    out.rowsAsRead = out.rows;
    saved.source = std::move(out);
  }
  return true;
}

}  // namespace kf
