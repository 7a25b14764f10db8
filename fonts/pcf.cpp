// PCF through FreeType (gzip already undone by the caller): every character it maps becomes a
// candidate, and the taken ones are rendered.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_MODULE_H

#include <algorithm>
#include <map>
#include <memory>

#include "fonts/font_codecs.h"

namespace kf::fonts {
namespace {

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

FontError OpenFace(Bytes bytes, FT_Library library, FaceHandle& face) {
  FT_Open_Args args{};
  args.flags = FT_OPEN_MEMORY | FT_OPEN_DRIVER;
  args.memory_base = bytes.data();
  args.memory_size = static_cast<FT_Long>(bytes.size());
  args.driver = FT_Get_Module(library, "pcf");
  if (args.driver == nullptr) return Fail("FreeType has no pcf driver");
  FT_Face opened = nullptr;
  if (FT_Open_Face(library, &args, 0, &opened) != 0)
    return Fail("it is not a PCF font FreeType can read");
  face.reset(opened);
  if (face->num_fixed_sizes < 1 || FT_Select_Size(face.get(), 0) != 0)
    return Fail("it has no bitmap size");
  if (face->num_charmaps < 1) return Fail("it has no character map");
  return {};
}

// The table of contents: "\1fcp", a count, then a type, format, size and offset for each.
constexpr std::uint8_t kPcfMagic[] = {0x01, 'f', 'c', 'p'};
constexpr std::size_t kTocEntryBytes = 16;
constexpr std::uint32_t kMaxTables = 64;  // nine kinds are defined

struct TableKind {
  std::uint32_t type;
  const char* name;
  bool needed;
};
constexpr TableKind kTableKinds[] = {
    {1u << 0, "properties", true},        {1u << 1, "accelerators", false},
    {1u << 2, "metrics", true},           {1u << 3, "bitmaps", true},
    {1u << 4, "ink metrics", false},      {1u << 5, "encodings", true},
    {1u << 6, "scalable widths", false},  {1u << 7, "glyph names", false},
    {1u << 8, "BDF accelerators", false},
};

std::string TableName(std::uint32_t type) {
  for (const TableKind& kind : kTableKinds)
    if (kind.type == type) return kind.name;
  return "of type " + std::to_string(type);
}

// What FreeType would only call unreadable, named by its table: each table must lie inside
// the file, and the ones a font cannot do without must be there.
FontError CheckTables(Bytes bytes) {
  if (bytes.size() < 8 || !std::equal(std::begin(kPcfMagic), std::end(kPcfMagic), bytes.begin()))
    return Fail("it is not a PCF font (no PCF magic number)");
  const std::uint32_t count = Le32(bytes, 4);
  if (count > kMaxTables || 8 + std::size_t{count} * kTocEntryBytes > bytes.size())
    return Fail("it is not a PCF font: its table of contents claims " + std::to_string(count) +
                " tables");
  std::uint32_t present = 0;
  for (std::uint32_t t = 0; t < count; ++t) {
    const std::size_t entry = 8 + std::size_t{t} * kTocEntryBytes;
    const std::uint32_t type = Le32(bytes, entry);
    const std::uint64_t offset = Le32(bytes, entry + 12);
    // A size past the end is common (padding) and cut to the file, as FreeType does; a table
    // that starts past it is not there at all.
    if (offset >= bytes.size())
      return Fail("PCF table \"" + TableName(type) + "\" starts at offset " +
                  std::to_string(offset) + "; the file has " + std::to_string(bytes.size()) +
                  " bytes");
    present |= type;
  }
  for (const TableKind& kind : kTableKinds)
    if (kind.needed && (present & kind.type) == 0)
      return Fail(std::string("it is not a PCF font: it has no \"") + kind.name + "\" table");
  return {};
}

enum class Encodings { kUnicode, kThroughCodePage, kCodes };

Encodings ChooseEncodings(FT_Face face, CodePage& registryPage) {
  if (face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_UNICODE)
    return Encodings::kUnicode;
  FT_Set_Charmap(face, face->charmaps[0]);
  const char* registry = nullptr;
  const char* encoding = nullptr;
  if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) == 0 && registry != nullptr &&
      encoding != nullptr && !LoadCodePage(std::string(registry) + "-" + encoding, registryPage))
    return Encodings::kThroughCodePage;
  return Encodings::kCodes;
}

// Every character the face maps, one candidate per glyph; `glyphIndex` beside each.
std::vector<Candidate> Candidates(FT_Face face, Encodings encodings, const CodePage& page,
                                  std::vector<FT_UInt>& glyphIndex) {
  std::vector<Candidate> candidates;
  std::map<FT_UInt, std::size_t> candidateOfGlyph;
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
       code = FT_Get_Next_Char(face, code, &index)) {
    Candidate one;
    if (encodings == Encodings::kCodes) {
      if (code >= static_cast<FT_ULong>(kGlyphCount)) continue;
      one.code = static_cast<int>(code);
    } else if (encodings == Encodings::kThroughCodePage) {
      if (code >= static_cast<FT_ULong>(kGlyphCount) || !page.defined[code]) continue;
      one.unicode.points = {page.points[code]};
    } else {
      one.unicode.points = {static_cast<char32_t>(code)};
    }
    const auto found = candidateOfGlyph.find(index);
    if (found != candidateOfGlyph.end() && encodings != Encodings::kCodes) {
      candidates[found->second].unicode.points.push_back(one.unicode.points[0]);
      continue;
    }
    candidateOfGlyph[index] = candidates.size();
    candidates.push_back(one);
    glyphIndex.push_back(index);
  }
  return candidates;
}

// Renders one glyph into its rows; false when it does not fit 8 pixels. `advance` grows to
// its advance.
bool RenderGlyph(FT_Face face, FT_UInt index, int ascent, Font& font, int glyph, long& advance) {
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.width > static_cast<unsigned>(kGlyphWidth)) return false;
  advance = std::max<long>(advance, face->glyph->advance.x >> 6);
  if (bitmap.rows == 0 || bitmap.width == 0) return true;  // a blank glyph, such as the space
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch <= 0) return false;
  const int width = static_cast<int>(bitmap.width);
  const int left = std::clamp(face->glyph->bitmap_left, 0, kGlyphWidth - width);
  const int top = ascent - face->glyph->bitmap_top;
  std::uint8_t* rows = font.Glyph(glyph);
  for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
    const int row = top + y;
    if (row < 0 || row >= font.height) continue;
    rows[row] = static_cast<std::uint8_t>(bitmap.buffer[y * bitmap.pitch] >> left);
  }
  return true;
}

bool Fits(FT_Face face, FT_UInt index) {
  return FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
         face->glyph->metrics.width >> 6 <= kGlyphWidth;
}

}  // namespace

FontError DecodePcf(Bytes bytes, const ReadOptions& options, Font& font) {
  if (FontError error = CheckTables(bytes)) return error;
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) return Fail("FreeType cannot start");
  LibraryHandle library(rawLibrary);
  FaceHandle face;
  if (FontError error = OpenFace(bytes, library.get(), face)) return error;
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
  const int height = ascent + descent;
  if (ascent < 0 || descent < 0 || height < 1) return Fail("its ascent and descent give no rows");
  if (height > kMaxReadRows) return TooTall(static_cast<std::uint64_t>(height));
  CodePage registryPage;
  const Encodings encodings = ChooseEncodings(face.get(), registryPage);
  std::vector<FT_UInt> glyphIndex;
  std::vector<Candidate> all = Candidates(face.get(), encodings, registryPage, glyphIndex);
  // Glyphs wider than the cell are no candidates: their codes stay blank.
  std::vector<Candidate> candidates;
  std::vector<FT_UInt> indexOf;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!Fits(face.get(), glyphIndex[i])) continue;
    candidates.push_back(all[i]);
    indexOf.push_back(glyphIndex[i]);
  }
  const bool leftovers = options.codePage == nullptr && encodings != Encodings::kCodes &&
                         candidates.size() <= static_cast<std::size_t>(kDualGlyphs);
  const Arrangement arranged = Arrange(candidates, options.codePage, leftovers);
  font = BlankFont(static_cast<int>(arranged.candidateOf.size()), height, FontFormat::kPcf);
  font.ascent = ascent;
  font.unicodeEncoded = encodings != Encodings::kCodes;
  long advance = 0;
  std::vector<int> blank = arranged.blankCodes;
  for (int g = 0; g < font.glyphCount; ++g) {
    const int from = arranged.candidateOf[static_cast<std::size_t>(g)];
    if (from < 0) continue;
    if (!RenderGlyph(face.get(), indexOf[static_cast<std::size_t>(from)], ascent, font, g,
                     advance)) {
      std::fill_n(font.Glyph(g), font.height, 0);
      if (g < kGlyphCount) blank.push_back(g);
      continue;
    }
    if (g < kGlyphCount)
      font.sourceEncoding[static_cast<std::size_t>(g)] =
          arranged.foundBy[static_cast<std::size_t>(g)] >= 0
              ? arranged.foundBy[static_cast<std::size_t>(g)]
              : candidates[static_cast<std::size_t>(from)].code;
  }
  std::sort(blank.begin(), blank.end());
  if (blank.size() == kGlyphCount)
    return Fail("none of its characters fits: it lacks all 256 or they are wider than 8 pixels");
  font.width =
      static_cast<int>(std::clamp<long>(advance > 0 ? advance : kGlyphWidth, 1, kGlyphWidth));
  if (AnyUnicode(candidates) || options.codePage != nullptr) font.unicode = arranged.unicode;
  font.blankCodes = blank;
  return {};
}

}  // namespace kf::fonts
