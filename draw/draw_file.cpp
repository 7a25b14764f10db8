#include "draw/draw_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "draw/glyph_labels.h"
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
  // Only PSF2 records a width: a narrower PSF is written as one.
  if (format == FontFormat::kPsf && shape.width != kGlyphWidth) format = FontFormat::kPsf2;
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

bool HasOwnBaseline(FontFormat format) {
  return format == FontFormat::kBdf || format == FontFormat::kPcf;
}

void PutLe32At(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4 && at + static_cast<std::size_t>(i) < bytes.size(); ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A PSF header as read, with the new glyph height (and, in PSF2, bytes per glyph).
void PatchPsfHeight(std::vector<std::uint8_t>& header, int height) {
  constexpr std::size_t kPsf1HeightAt = 3, kPsf2GlyphBytesAt = 20, kPsf2HeightAt = 24;
  if (header.size() == 4) {
    header[kPsf1HeightAt] = static_cast<std::uint8_t>(height);
  } else if (header.size() >= kPsf2HeightAt + 4) {
    PutLe32At(header, kPsf2GlyphBytesAt, static_cast<std::uint32_t>(height));
    PutLe32At(header, kPsf2HeightAt, static_cast<std::uint32_t>(height));
  }
}

bool StartsWithWord(const std::string& line, const std::string& word) {
  return line.compare(0, word.size(), word) == 0 &&
         (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t' ||
          line[word.size()] == '\r');
}

// A BDF's text as read, with the font's bounding box and its ascent and descent for the new
// rows; the character blocks are rewritten by the encoder.
std::string PatchBdfMetrics(const std::string& text, int height, int ascent) {
  std::string out, line;
  std::size_t at = 0;
  bool inChar = false;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (StartsWithWord(line, "STARTCHAR")) inChar = true;
    if (!inChar) {
      const std::string descent = std::to_string(height - ascent);
      if (StartsWithWord(line, "FONTBOUNDINGBOX")) {
        std::istringstream words(line.substr(15));
        int width = kGlyphWidth, rows = 0, x = 0;
        words >> width >> rows >> x;
        line = "FONTBOUNDINGBOX " + std::to_string(width) + " " + std::to_string(height) + " " +
               std::to_string(x) + " -" + descent;
      } else if (StartsWithWord(line, "FONT_ASCENT")) {
        line = "FONT_ASCENT " + std::to_string(ascent);
      } else if (StartsWithWord(line, "FONT_DESCENT")) {
        line = "FONT_DESCENT " + descent;
      }
    }
    if (StartsWithWord(line, "ENDCHAR")) inChar = false;
    out += line;
    if (end != std::string::npos) out += '\n';
  }
  return out;
}

// The font read, at the edited font's height and baseline: every glyph's rows from the edited
// font (both halves), the headers made to say so, and every glyph counted as edited, as each
// one's box changed.
void ReshapeSource(fonts::Font& out, const GlyphFont& font, int half) {
  const int height = font.shape.height;
  out.height = height;
  out.rows.assign(static_cast<std::size_t>(out.glyphCount * height), 0);
  for (int code = 0; code < kGlyphCount; ++code) {
    std::copy_n(font.glyphs[code].begin(), height, out.Glyph(half * kGlyphCount + code));
    if (font.otherHalf.size() == kGlyphCount && out.glyphCount == fonts::kDualGlyphs)
      std::copy_n(font.otherHalf[code].begin(), height, out.Glyph((1 - half) * kGlyphCount + code));
  }
  if (font.ascent != kNoAscent) out.ascent = font.ascent;
  out.rowsAsRead = out.rows;
  for (std::uint8_t& row : out.rowsAsRead) row = static_cast<std::uint8_t>(~row);
  PatchPsfHeight(out.psfHeader, height);
  if (!out.sourceText.empty() && out.source == FontFormat::kBdf) {
    const int ascent = out.ascent >= 0 && out.ascent <= height ? out.ascent : height - height / 4;
    const std::size_t before = out.sourceText.size();
    out.sourceText = PatchBdfMetrics(out.sourceText, height, ascent);
    // Only header lines changed: the character blocks moved by the difference.
    const std::size_t after = out.sourceText.size();
    for (fonts::Font::BdfBlock& block : out.bdfBlocks) {
      block.start = block.start + after - before;
      block.end = block.end + after - before;
    }
  }
}

bool Reshaped(const fonts::Font& source, const GlyphFont& font) {
  return source.height != font.shape.height ||
         (font.ascent != kNoAscent && font.ascent != source.ascent);
}

// The other half as the edited font holds it, where it differs from the file's.
void MergeOtherHalf(fonts::Font& out, const GlyphFont& font, int half, std::uint8_t pixels) {
  if (font.otherHalf.size() != kGlyphCount || out.glyphCount != fonts::kDualGlyphs) return;
  for (int code = 0; code < kGlyphCount; ++code) {
    if (GlyphOf(out, 1 - half, code, font.shape) == font.otherHalf[code]) continue;
    std::uint8_t* rows = out.Glyph((1 - half) * kGlyphCount + code);
    for (int row = 0; row < font.shape.height; ++row)
      rows[row] = static_cast<std::uint8_t>((rows[row] & ~pixels) | font.otherHalf[code][row]);
  }
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& name) {
  struct stat status {};
  if (name.empty() || stat(name.c_str(), &status) != 0) return std::nullopt;
  return FileStamp{
      static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
      static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
      static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

FontOrigin OriginForName(const std::string& name, GlyphShape shape) {
  FontOrigin origin;
  origin.source = BlankFont(fonts::FormatForName(name, &origin.gzipped), shape);
  return origin;
}

OpenResult OpenDrawFont(const std::string& name, int half, GlyphFont& font, FontOrigin& origin,
                        std::string& error, const fonts::CodePage* codePage) {
  std::vector<std::uint8_t> data;
  bool missing = false;
  // Taken before the bytes: a file changed while being read then counts as changed.
  const std::optional<FileStamp> stamp = StampOf(name);
  if (const fonts::FontError failure = fonts::ReadFileBytes(name, data, &missing)) {
    if (missing) return OpenResult::kMissing;
    error = failure.what;
    return OpenResult::kRefused;
  }
  if (!OpenDrawFontBytes(name, std::move(data), half, font, origin, error, codePage))
    return OpenResult::kRefused;
  origin.stamp = stamp;
  return OpenResult::kOpened;
}

bool OpenDrawFontBytes(const std::string& name, std::vector<std::uint8_t> data, int half,
                       GlyphFont& font, FontOrigin& origin, std::string& error,
                       const fonts::CodePage* codePage) {
  FontOrigin read;
  read.half = half;
  read.onDisk = codePage == nullptr;  // in another order, the file is not saved as it was
  if (fonts::IsGzip(data)) {
    read.gzipped = true;
    const std::vector<std::uint8_t> packed = std::move(data);
    if (const fonts::FontError failure = fonts::Gunzip(packed, data, &read.gzipHeader)) {
      error = failure.what;
      return false;
    }
  }
  fonts::FontError failure =
      fonts::DecodeFont(data, FormatOf(name, data), read.source, {.codePage = codePage});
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
  if (read.source.glyphCount == fonts::kDualGlyphs)
    for (int code = 0; code < kGlyphCount; ++code)
      glyphs.otherHalf.push_back(GlyphOf(read.source, 1 - half, code, glyphs.shape));
  if (HasOwnBaseline(read.Format())) glyphs.ascent = read.source.ascent;
  glyphs.labels = LabelsOf(read.source, half);
  font = glyphs;
  origin = std::move(read);
  return true;
}

bool EncodeDrawFont(const GlyphFont& font, const FontOrigin& origin,
                    std::vector<std::uint8_t>& data, FontOrigin& saved, std::string& error) {
  fonts::Font out = origin.source;
  const std::uint8_t pixels = RowMask(font.shape.width);
  if (Reshaped(out, font)) ReshapeSource(out, font, origin.half);
  MergeOtherHalf(out, font, origin.half, pixels);
  for (int code = 0; code < kGlyphCount; ++code) {
    // An unchanged glyph keeps its bytes, padding bits and all.
    if (GlyphOf(out, origin.half, code, font.shape) == font.glyphs[code]) continue;
    std::uint8_t* rows = out.Glyph(origin.half * kGlyphCount + code);
    for (int row = 0; row < font.shape.height; ++row)
      rows[row] = static_cast<std::uint8_t>((rows[row] & ~pixels) | font.glyphs[code][row]);
  }
  CarryLabels(font.labels, origin.half, out);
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

bool EncodeDrawFile(const GlyphFont& font, const FontOrigin& origin,
                    std::vector<std::uint8_t>& bytes, FontOrigin& saved, std::string& error) {
  if (!origin.gzipped) return EncodeDrawFont(font, origin, bytes, saved, error);
  std::vector<std::uint8_t> data;
  if (!EncodeDrawFont(font, origin, data, saved, error)) return false;
  if (const fonts::FontError failure = fonts::Gzip(data, bytes, origin.gzipHeader)) {
    error = failure.what;
    return false;
  }
  return true;
}

}  // namespace kf
