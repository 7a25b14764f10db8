// Format names, the 16-row cell, and the dispatch to each format's reader and writer.
#include "fonts/font_formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "fonts/font_codecs.h"

namespace kf::fonts {
bool NameEndsWith(const std::string& name, const std::string& ending) {
  if (name.size() < ending.size()) return false;
  return std::equal(ending.rbegin(), ending.rend(), name.rbegin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

namespace {

struct NamedFormat {
  const char* name;
  FontFormat format;
};

constexpr NamedFormat kFormatNames[] = {
    {"raw", FontFormat::kRaw},   {"psf", FontFormat::kPsf}, {"psf2", FontFormat::kPsf2},
    {"bdf", FontFormat::kBdf},   {"pcf", FontFormat::kPcf}, {"png", FontFormat::kPng},
    {"yaff", FontFormat::kYaff},
};

}  // namespace

FontError Fail(std::string what) { return FontError{true, std::move(what)}; }

FontError TooWide(std::uint64_t pixels) {
  return Fail("glyphs are " + std::to_string(pixels) + " pixels wide; at most " +
              std::to_string(kGlyphWidth) + " fit");
}

FontError TooTall(std::uint64_t rows) {
  return Fail("glyphs are " + std::to_string(rows) + " rows tall; at most " +
              std::to_string(kBytesPerGlyph) + " fit");
}

Font BlankFont(int count, int height, FontFormat source) {
  Font font;
  font.glyphCount = count;
  font.height = height;
  font.source = source;
  font.rows.assign(static_cast<std::size_t>(count) * height, 0);
  font.ascent = DefaultAscent(height);
  return font;
}

FontFormat FormatForName(const std::string& name, bool* gzip) {
  std::string base = name;
  const bool gz = NameEndsWith(base, ".gz");
  if (gz) base.resize(base.size() - 3);
  if (gzip != nullptr) *gzip = gz;
  if (NameEndsWith(base, ".psf") || NameEndsWith(base, ".psfu")) return FontFormat::kPsf;
  if (NameEndsWith(base, ".bdf")) return FontFormat::kBdf;
  if (NameEndsWith(base, ".pcf")) return FontFormat::kPcf;
  if (NameEndsWith(base, ".png")) return FontFormat::kPng;
  if (NameEndsWith(base, ".yaff")) return FontFormat::kYaff;
  return FontFormat::kRaw;
}

bool ParseFormatName(const std::string& word, FontFormat& format) {
  for (const NamedFormat& entry : kFormatNames) {
    if (word == entry.name) {
      format = entry.format;
      return true;
    }
  }
  return false;
}

const char* FormatName(FontFormat format) {
  for (const NamedFormat& entry : kFormatNames)
    if (entry.format == format) return entry.name;
  return "?";
}

FontError DecodeFont(std::span<const std::uint8_t> bytes, FontFormat format, Font& font,
                     const ReadOptions& options) {
  FontError error;
  switch (format) {
    case FontFormat::kRaw:
      error = DecodeRaw(bytes, font);
      break;
    case FontFormat::kPsf:
    case FontFormat::kPsf2:
      error = DecodePsf(bytes, font);
      break;
    case FontFormat::kBdf:
      error = DecodeBdf(bytes, options, font);
      break;
    case FontFormat::kPcf:
      error = DecodePcf(bytes, options, font);
      break;
    case FontFormat::kPng:
      error = DecodePng(bytes, font);
      break;
    case FontFormat::kYaff:
      error = DecodeYaff(bytes, options, font);
      break;
  }
  if (error) return error;
  FinishReading(format, options, font);
  return {};
}

void FinishReading(FontFormat format, const ReadOptions& options, Font& font) {
  // BDF, PCF and yaff take the code page as they read; the others are arranged here.
  const bool arrangedByReader =
      format == FontFormat::kBdf || format == FontFormat::kPcf || format == FontFormat::kYaff;
  if (options.codePage != nullptr && !arrangedByReader) SelectCodePage(font, *options.codePage);
  font.rowsAsRead = font.rows;
}

FontError CheckFitsCell(const Font& font) {
  if (font.width > kGlyphWidth) return TooWide(static_cast<std::uint64_t>(font.width));
  if (font.height > kBytesPerGlyph) return TooTall(static_cast<std::uint64_t>(font.height));
  return {};
}

CharSet ToCharSet(const Font& font, int half) {
  CharSet set{};
  const int first = half * kGlyphCount;
  const int rows = std::min<int>(font.height, kBytesPerGlyph);
  const int top = (kBytesPerGlyph - rows) / 2;
  for (int c = 0; c < kGlyphCount && first + c < font.glyphCount; ++c)
    std::memcpy(set.data() + c * kBytesPerGlyph + top, font.Glyph(first + c), rows);
  return set;
}

Font FromCharSet(const CharSet& set) {
  Font font = BlankFont(kGlyphCount, kBytesPerGlyph, FontFormat::kRaw);
  std::copy(set.begin(), set.end(), font.rows.begin());
  font.rowsAsRead = font.rows;
  return font;
}

Font DualFont(const CharSet& lower, const CharSet& upper) {
  Font font = BlankFont(kDualGlyphs, kBytesPerGlyph, FontFormat::kPsf);
  std::copy(lower.begin(), lower.end(), font.rows.begin());
  std::copy(upper.begin(), upper.end(), font.rows.begin() + kFontFileBytes);
  font.rowsAsRead = font.rows;
  return font;
}

FontError CheckRowsMatch(const Font& font) {
  if (font.glyphCount > 0 && font.height > 0 &&
      font.rows.size() == static_cast<std::size_t>(font.glyphCount) * font.height)
    return {};
  return Fail("the font's rows do not match its glyph count and height");
}

FontError EncodeFont(const Font& font, FontFormat format, std::vector<std::uint8_t>& out) {
  out.clear();
  if (FontError error = CheckRowsMatch(font)) return error;
  switch (format) {
    case FontFormat::kRaw:
      return EncodeRaw(font, out);
    case FontFormat::kPsf:
      return EncodePsf1(font, out);
    case FontFormat::kPsf2:
      return EncodePsf2(font, out);
    case FontFormat::kBdf:
      return EncodeBdf(font, out);
    case FontFormat::kPng:
      return EncodePng(font, out);
    case FontFormat::kYaff:
      return EncodeYaff(font, out);
    case FontFormat::kPcf:
      break;
  }
  return Fail("PCF fonts are read only; write BDF and compile it with bdftopcf");
}

FontError EncodeLikeSource(const Font& font, std::vector<std::uint8_t>& out) {
  out.clear();
  if (FontError error = CheckRowsMatch(font)) return error;
  switch (font.source) {
    case FontFormat::kPsf:
    case FontFormat::kPsf2:
      return EncodePsfLikeSource(font, out);
    case FontFormat::kBdf:
      return EncodeBdfLikeSource(font, out);
    default:
      return EncodeFont(font, font.source, out);
  }
}

FontError DecodeRaw(Bytes bytes, Font& font) {
  if (bytes.empty()) return Fail("the file is empty");
  if (bytes.size() % kGlyphCount != 0)
    return Fail("its " + std::to_string(bytes.size()) +
                " bytes are not 256 glyphs of whole rows (a raw font is 256 x its height)");
  const std::size_t height = bytes.size() / kGlyphCount;
  if (height > static_cast<std::size_t>(kMaxReadRows))
    return Fail("its " + std::to_string(bytes.size()) + " bytes make glyphs of " +
                std::to_string(height) + " rows; at most " + std::to_string(kBytesPerGlyph) +
                " fit");
  font = BlankFont(kGlyphCount, static_cast<int>(height), FontFormat::kRaw);
  std::copy(bytes.begin(), bytes.end(), font.rows.begin());
  return {};
}

FontError EncodeRaw(const Font& font, std::vector<std::uint8_t>& out) {
  out.assign(font.rows.begin(), font.rows.end());
  return {};
}

}  // namespace kf::fonts
