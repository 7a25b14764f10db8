// BDF and PCF. FreeType reads both (gzip already undone by the caller); BDF is written here,
// either new in kfont's layout or as the text it was read from with only edited glyphs redone.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "fonts/font_codecs.h"

namespace kf::fonts {
namespace {

// Glyphs 256 + n of a 512-glyph font go where Linux's console puts them: U+F100 + n.
constexpr char32_t kDirectToFontUpper = 0xF100;
constexpr int kPixelsPerPoint72 = 10;  // decipoints per pixel at 72 dpi
constexpr int kResolution = 72;

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

FontError OpenFace(Bytes bytes, FontFormat format, FT_Library library, FaceHandle& face) {
  const char* driverName = format == FontFormat::kPcf ? "pcf" : "bdf";
  FT_Open_Args args{};
  args.flags = FT_OPEN_MEMORY | FT_OPEN_DRIVER;
  args.memory_base = bytes.data();
  args.memory_size = static_cast<FT_Long>(bytes.size());
  args.driver = FT_Get_Module(library, driverName);
  if (args.driver == nullptr) return Fail(std::string("FreeType has no ") + driverName + " driver");
  FT_Face opened = nullptr;
  if (FT_Open_Face(library, &args, 0, &opened) != 0)
    return Fail(format == FontFormat::kPcf ? "it is not a PCF font FreeType can read"
                                           : "it is not a BDF font FreeType can read");
  face.reset(opened);
  if (face->num_fixed_sizes < 1 || FT_Select_Size(face.get(), 0) != 0)
    return Fail("it has no bitmap size");
  if (face->num_charmaps < 1) return Fail("it has no character map");
  return {};
}

// Whether the face maps Unicode points; otherwise its own codes (CP437, CP1251 ...) are used.
bool SelectCharmap(FT_Face face) {
  if (face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_UNICODE) return true;
  FT_Set_Charmap(face, face->charmaps[0]);
  return false;
}

// Renders one character into its rows; false when the font lacks it or it does not fit.
// `advance` takes the pixels the character moves the pen on.
bool RenderGlyph(FT_Face face, FT_ULong encoding, int ascent, Font& font, int code, int& advance) {
  const FT_UInt index = FT_Get_Char_Index(face, encoding);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.width > static_cast<unsigned>(kGlyphWidth)) return false;
  advance = static_cast<int>(face->glyph->advance.x >> 6);
  if (bitmap.rows == 0 || bitmap.width == 0) return true;  // a blank glyph, such as the space
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch <= 0) return false;
  const int width = static_cast<int>(bitmap.width);
  const int left = std::clamp(face->glyph->bitmap_left, 0, kGlyphWidth - width);
  const int top = ascent - face->glyph->bitmap_top;
  std::uint8_t* rows = font.Glyph(code);
  for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
    const int row = top + y;
    if (row < 0 || row >= font.height) continue;
    rows[row] = static_cast<std::uint8_t>(bitmap.buffer[y * bitmap.pitch] >> left);
  }
  return true;
}

// The font's ascent, or three quarters of its rows where it has none that fits them.
int AscentOf(const Font& font) {
  return font.ascent >= 0 && font.ascent <= font.height ? font.ascent : DefaultAscent(font.height);
}

char32_t EncodingOfGlyph(int glyph) {
  return glyph < kGlyphCount ? Cp437FontLabel(glyph)
                             : kDirectToFontUpper + static_cast<char32_t>(glyph - kGlyphCount);
}

// A glyph's box, the whole cell, and its rows in hex, as every character block gives them.
void AppendBox(std::ostringstream& text, const Font& font) {
  text << "BBX " << font.width << ' ' << font.height << " 0 " << AscentOf(font) - font.height
       << '\n';
}

void AppendRows(std::ostringstream& text, const Font& font, int glyph) {
  const std::uint8_t* rows = font.Glyph(glyph);
  char hex[4];
  for (int r = 0; r < font.height; ++r) {
    std::snprintf(hex, sizeof hex, "%02X", rows[r]);
    text << hex << '\n';
  }
}

void AppendChar(std::ostringstream& text, const Font& font, int glyph, std::uint32_t encoding) {
  char name[16];
  std::snprintf(name, sizeof name, "uni%04X", encoding);
  const int swidth = font.width * 1000 / font.height;
  text << "STARTCHAR " << name << "\nENCODING " << encoding << "\nSWIDTH " << swidth
       << " 0\nDWIDTH " << font.width << " 0\n";
  AppendBox(text, font);
  text << "BITMAP\n";
  AppendRows(text, font, glyph);
  text << "ENDCHAR\n";
}

void AppendHeader(std::ostringstream& text, const Font& font) {
  const int h = font.height;
  const int descent = h - AscentOf(font);
  // No COPYRIGHT: we cannot know it, and an empty one crashes fonttosfnt.
  text << "STARTFONT 2.1\n"
       << "FONT -kfont-kfconvert-Medium-R-Normal--" << h << '-' << h * kPixelsPerPoint72 << '-'
       << kResolution << '-' << kResolution << "-C-" << font.width * 10 << "-ISO10646-1\n"
       << "SIZE " << h << ' ' << kResolution << ' ' << kResolution << '\n'
       << "FONTBOUNDINGBOX " << font.width << ' ' << h << " 0 " << -descent << '\n'
       << "STARTPROPERTIES 18\n"
       << "FOUNDRY \"kfont\"\nFAMILY_NAME \"kfconvert\"\nWEIGHT_NAME \"Medium\"\n"
       << "SLANT \"R\"\nSETWIDTH_NAME \"Normal\"\nADD_STYLE_NAME \"\"\n"
       << "PIXEL_SIZE " << h << "\nPOINT_SIZE " << h * kPixelsPerPoint72 << '\n'
       << "RESOLUTION_X " << kResolution << "\nRESOLUTION_Y " << kResolution << '\n'
       << "SPACING \"C\"\nAVERAGE_WIDTH " << font.width * 10 << '\n'
       << "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
       << "FONT_ASCENT " << AscentOf(font) << "\nFONT_DESCENT " << descent
       << '\n'
       // No COPYRIGHT: we cannot know it, and an empty one crashes fonttosfnt.
       << "DEFAULT_CHAR 32\nFONT_TYPE \"Bitmap\"\n"
       << "ENDPROPERTIES\n";
}

std::vector<std::uint8_t> ToBytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Whether `line` starts with the BDF keyword, as a whole word.
bool IsKeyword(const std::string& line, const char* keyword) {
  const std::size_t length = std::strlen(keyword);
  return line.compare(0, length, keyword) == 0 && (line.size() == length || line[length] == ' ' ||
                                                   line[length] == '\t' || line[length] == '\r');
}

// The number after a BDF keyword at the start of `line`.
bool KeywordValue(const std::string& line, const char* keyword, long& value) {
  if (!IsKeyword(line, keyword)) return false;
  const char* start = line.c_str() + std::strlen(keyword);
  char* end = nullptr;
  value = std::strtol(start, &end, 10);
  return end != start;
}

bool GlyphEdited(const Font& font, int code) {
  if (font.rowsAsRead.size() != font.rows.size()) return true;
  const std::size_t at = static_cast<std::size_t>(code) * font.height;
  return !std::equal(font.rows.begin() + at, font.rows.begin() + at + font.height,
                     font.rowsAsRead.begin() + at);
}

// One character block of the source, rewritten when its code's glyph was edited.
void EmitCharBlock(const std::vector<std::string>& block, const Font& font,
                   const std::map<long, int>& codeOfEncoding, std::ostringstream& text) {
  long encoding = -1;
  for (const std::string& line : block)
    if (KeywordValue(line, "ENCODING", encoding)) break;
  const auto found = codeOfEncoding.find(encoding);
  if (encoding < 0 || found == codeOfEncoding.end() || !GlyphEdited(font, found->second)) {
    for (const std::string& line : block) text << line << '\n';
    return;
  }
  bool inBitmap = false;
  for (const std::string& line : block) {
    if (inBitmap && !IsKeyword(line, "ENDCHAR")) continue;
    inBitmap = false;
    if (IsKeyword(line, "BBX")) {
      AppendBox(text, font);
    } else if (IsKeyword(line, "BITMAP")) {
      text << line << '\n';
      AppendRows(text, font, found->second);
      inBitmap = true;
    } else {
      text << line << '\n';
    }
  }
}

std::vector<int> CodesToAdd(const Font& font) {
  std::vector<int> codes;
  for (int c = 0; c < kGlyphCount && c < font.glyphCount; ++c) {
    if (font.sourceEncoding[c] >= 0 || !GlyphEdited(font, c)) continue;
    const std::uint8_t* rows = font.Glyph(c);
    if (std::any_of(rows, rows + font.height, [](std::uint8_t b) { return b != 0; }))
      codes.push_back(c);
  }
  return codes;
}

}  // namespace

FontError DecodeBitmapFont(Bytes bytes, FontFormat format, Font& font) {
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) return Fail("FreeType cannot start");
  LibraryHandle library(rawLibrary);
  FaceHandle face;
  if (FontError error = OpenFace(bytes, format, library.get(), face)) return error;
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
  const int height = ascent + descent;
  if (ascent < 0 || descent < 0 || height < 1) return Fail("its ascent and descent give no rows");
  if (height > kMaxReadRows) return TooTall(static_cast<std::uint64_t>(height));
  font = BlankFont(kGlyphCount, height, format);
  font.ascent = ascent;
  font.unicodeEncoded = SelectCharmap(face.get());
  int widest = 1;  // the cell: the widest advance of the characters taken
  for (int c = 0; c < kGlyphCount; ++c) {
    const std::uint32_t encoding = font.unicodeEncoded ? Cp437FontLabel(c) : c;
    int advance = 0;
    if (RenderGlyph(face.get(), encoding, ascent, font, c, advance)) {
      widest = std::max(widest, advance);
      font.sourceEncoding[c] = static_cast<std::int32_t>(encoding);
    } else {
      std::fill_n(font.Glyph(c), font.height, 0);
      font.blankCodes.push_back(c);
    }
  }
  if (font.blankCodes.size() == kGlyphCount)
    return Fail("none of its characters fits: it lacks all 256 or they are wider than 8 pixels");
  font.width = std::min(widest, kGlyphWidth);
  if (format == FontFormat::kBdf) font.sourceText.assign(bytes.begin(), bytes.end());
  return {};
}

FontError EncodeBdf(const Font& font, std::vector<std::uint8_t>& out) {
  std::ostringstream text;
  AppendHeader(text, font);
  text << "CHARS " << font.glyphCount << '\n';
  for (int g = 0; g < font.glyphCount; ++g) AppendChar(text, font, g, EncodingOfGlyph(g));
  text << "ENDFONT\n";
  out = ToBytes(text.str());
  return {};
}

FontError EncodeBdfLikeSource(const Font& font, std::vector<std::uint8_t>& out) {
  if (font.sourceText.empty()) return EncodeBdf(font, out);
  if (font.rows.size() != font.rowsAsRead.size())
    return Fail("the glyphs no longer match the BDF font they were read from");
  std::map<long, int> codeOfEncoding;
  for (int c = 0; c < kGlyphCount; ++c)
    if (font.sourceEncoding[c] >= 0) codeOfEncoding.emplace(font.sourceEncoding[c], c);
  const std::vector<int> added = CodesToAdd(font);
  std::istringstream in(font.sourceText);
  std::ostringstream text;
  std::string line;
  std::vector<std::string> block;
  bool inChar = false;
  while (std::getline(in, line)) {
    long chars = 0;
    if (inChar) {
      block.push_back(line);
      if (IsKeyword(line, "ENDCHAR")) {
        EmitCharBlock(block, font, codeOfEncoding, text);
        block.clear();
        inChar = false;
      }
    } else if (IsKeyword(line, "STARTCHAR")) {
      block.push_back(line);
      inChar = true;
    } else if (KeywordValue(line, "CHARS", chars)) {
      text << "CHARS " << chars + static_cast<long>(added.size()) << '\n';
    } else if (IsKeyword(line, "ENDFONT")) {
      for (const int c : added)
        AppendChar(text, font, c, font.unicodeEncoded ? Cp437FontLabel(c) : c);
      text << line << '\n';
    } else {
      text << line << '\n';
    }
  }
  for (const std::string& rest : block) text << rest << '\n';
  out = ToBytes(text.str());
  return {};
}

}  // namespace kf::fonts
