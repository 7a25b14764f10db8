// The OTB and TrueType writer, read back by FreeType: every glyph drawn from the strike and
// from the outlines (hinted as FreeType does by default and unhinted, at the font's size and at
// twice it) must be the source glyph pixel for pixel.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "fonts/font_formats.h"
#include "fonts/outline_trace.h"
#include "fonts/sfnt_writer.h"
#include "platform/common/cp437.h"

namespace kf::fonts {
namespace {

// ---- the tracer ----

PixelGrid Grid(std::initializer_list<const char*> rows) {
  PixelGrid grid;
  grid.height = static_cast<int>(rows.size());
  grid.width = static_cast<int>(std::strlen(*rows.begin()));
  for (const char* row : rows)
    for (int c = 0; c < grid.width; ++c) grid.ink.push_back(row[c] == '#');
  return grid;
}

// Twice the signed area (positive clockwise with y up, as TrueType's ink).
long ClockwiseArea2(const Contour& contour) {
  long sum = 0;
  for (std::size_t i = 0; i < contour.size(); ++i) {
    const GridPoint& a = contour[i];
    const GridPoint& b = contour[(i + 1) % contour.size()];
    sum += static_cast<long>(a.x) * b.y - static_cast<long>(b.x) * a.y;
  }
  return -sum;
}

// The winding number of the centre of pixel (col, row): even-odd of crossings to the right,
// signed by each vertical edge's direction.
int Winding(const std::vector<Contour>& contours, int height, int col, int row) {
  const double x = col + 0.5;
  const double y = height - row - 0.5;
  int winding = 0;
  for (const Contour& contour : contours) {
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const GridPoint& a = contour[i];
      const GridPoint& b = contour[(i + 1) % contour.size()];
      if (a.x != b.x || a.x < x) continue;
      if (a.y < y && b.y > y) ++winding;
      if (a.y > y && b.y < y) --winding;
    }
  }
  return winding;
}

void ExpectTracesExactly(const PixelGrid& grid) {
  const std::vector<Contour> contours = TraceOutlines(grid);
  for (int r = 0; r < grid.height; ++r)
    for (int c = 0; c < grid.width; ++c)
      ASSERT_EQ(Winding(contours, grid.height, c, r), grid.At(c, r) ? -1 : 0)
          << "pixel " << c << "," << r;  // clockwise edges going up lie on the left
  for (const Contour& contour : contours) {
    for (std::size_t i = 0; i < contour.size(); ++i) {  // corners only: no collinear points
      const GridPoint& a = contour[(i + contour.size() - 1) % contour.size()];
      const GridPoint& b = contour[i];
      const GridPoint& c = contour[(i + 1) % contour.size()];
      ASSERT_FALSE((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y));
    }
  }
}

TEST(OutlineTrace, ShapesHolesAndCorners) {
  struct Case {
    const char* what;
    PixelGrid grid;
    std::vector<long> areas;  // twice each contour's clockwise area, in order
  };
  const Case cases[] = {
      {"one pixel", Grid({"#"}), {2}},
      {"a row of pixels is one rectangle", Grid({"####"}), {8}},
      {"a ring: outer, then the hole the other way", Grid({"###", "#.#", "###"}), {18, -2}},
      {"diagonal pixels are two shapes", Grid({"#.", ".#"}), {2, 2}},
      {"an L", Grid({"#.", "##"}), {6}},
      // Ink pixels meeting at a corner keep apart, so paper meeting at a corner is one hole.
      {"holes meeting at a corner", Grid({"####", "#.##", "##.#", "####"}), {32, -4}},
      {"nothing", Grid({"..", ".."}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Contour> contours = TraceOutlines(c.grid);
    std::vector<long> areas;
    for (const Contour& contour : contours) areas.push_back(ClockwiseArea2(contour));
    EXPECT_EQ(areas, c.areas);
    ExpectTracesExactly(c.grid);
  }
  EXPECT_EQ(TraceOutlines(Grid({"####"})).front(), (Contour{{4, 1}, {4, 0}, {0, 0}, {0, 1}}));
}

TEST(OutlineTrace, RandomGlyphsCoverExactlyTheirInk) {
  std::mt19937 random(20);
  for (int round = 0; round < 300; ++round) {
    PixelGrid grid{9, 16, {}};
    for (int i = 0; i < grid.width * grid.height; ++i)
      grid.ink.push_back(static_cast<std::uint8_t>(random() % 2));
    ExpectTracesExactly(grid);
  }
}

// ---- FreeType ----

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

class FreeType {
 public:
  FreeType() {
    FT_Library library = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    library_.reset(library);
  }
  FaceHandle Open(const std::vector<std::uint8_t>& bytes) {
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Memory_Face(library_.get(), bytes.data(), static_cast<FT_Long>(bytes.size()),
                                 0, &face),
              0);
    return FaceHandle(face);
  }

 private:
  std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter> library_;
};

// Glyph `glyph` as FreeType draws it in mono into a cell of `scale` times the font's cell; ink
// outside the cell is an error.
PixelGrid Render(FT_Face face, int sfntGlyph, FT_Int32 flags, const PixelGrid& cell, int ascent,
                 int scale, std::string& fault) {
  PixelGrid drawn{cell.width * scale, cell.height * scale,
                  std::vector<std::uint8_t>(cell.ink.size() * scale * scale)};
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(sfntGlyph), flags | FT_LOAD_TARGET_MONO) != 0) {
    fault = "FreeType cannot load it";
    return drawn;
  }
  const FT_GlyphSlot slot = face->glyph;
  const bool fromStrike = (flags & FT_LOAD_NO_BITMAP) == 0;
  if (slot->format != (fromStrike ? FT_GLYPH_FORMAT_BITMAP : FT_GLYPH_FORMAT_OUTLINE))
    fault = fromStrike ? "not from the strike" : "not from the outline";
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
    fault = "FreeType cannot render it";
  if (slot->advance.x != drawn.width * 64) fault = "advance " + std::to_string(slot->advance.x);
  const FT_Bitmap& bitmap = slot->bitmap;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    for (unsigned x = 0; x < bitmap.width; ++x) {
      if ((bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x / 8] & (0x80u >> (x % 8))) ==
          0)
        continue;
      const int col = slot->bitmap_left + static_cast<int>(x);
      const int row = ascent * scale - slot->bitmap_top + static_cast<int>(y);
      if (col < 0 || row < 0 || col >= drawn.width || row >= drawn.height)
        fault = "ink outside the cell";
      else
        drawn.ink[static_cast<std::size_t>(row) * drawn.width + col] = 1;
    }
  }
  return drawn;
}

PixelGrid Scaled(const PixelGrid& cell, int scale) {
  PixelGrid big{cell.width * scale, cell.height * scale, {}};
  for (int r = 0; r < big.height; ++r)
    for (int c = 0; c < big.width; ++c) big.ink.push_back(cell.At(c / scale, r / scale));
  return big;
}

std::string Picture(const PixelGrid& grid) {
  std::string text;
  for (int r = 0; r < grid.height; ++r) {
    for (int c = 0; c < grid.width; ++c) text += grid.At(c, r) ? '#' : '.';
    text += '\n';
  }
  return text;
}

struct Way {
  const char* what;
  SfntKind kind;
  FT_Int32 flags;
  int scale;
};

constexpr Way kWays[] = {
    {"OTB strike", SfntKind::kBitmapOnly, FT_LOAD_DEFAULT, 1},
    {"TrueType strike", SfntKind::kOutlines, FT_LOAD_DEFAULT, 1},
    {"outlines, hinted as FreeType does by default", SfntKind::kOutlines, FT_LOAD_NO_BITMAP, 1},
    {"outlines, unhinted", SfntKind::kOutlines, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING, 1},
    {"outlines at twice the size, hinted as by default", SfntKind::kOutlines, FT_LOAD_NO_BITMAP, 2},
    {"outlines at twice the size, unhinted", SfntKind::kOutlines,
     FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING, 2},
};

std::vector<std::uint8_t> Encoded(const Font& font, SfntKind kind, bool nineDots = false) {
  SfntOptions options;
  options.kind = kind;
  options.nineDots = nineDots;
  options.family = "Test Font";
  options.version = "1.2.3";
  std::vector<std::uint8_t> bytes;
  const FontError error = EncodeSfnt(font, options, bytes);
  EXPECT_FALSE(error) << error.what;
  return bytes;
}

int AscentOf(const Font& font) {
  return font.ascent >= 0 && font.ascent <= font.height ? font.ascent
                                                        : font.height - font.height / 4;
}

// Every glyph of `font` in every way FreeType can draw it; the number of glyphs that differ.
void ExpectEveryGlyphExact(const Font& font, bool nineDots) {
  FreeType freetype;
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.what);
    const std::vector<std::uint8_t> bytes = Encoded(font, way.kind, nineDots);
    FaceHandle face = freetype.Open(bytes);
    ASSERT_TRUE(face);
    ASSERT_EQ(face->num_glyphs, font.glyphCount + 1);
    if (way.kind == SfntKind::kBitmapOnly) {
      ASSERT_EQ(face->num_fixed_sizes, 1);
      ASSERT_EQ(FT_Select_Size(face.get(), 0), 0);
    } else {
      ASSERT_EQ(FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(font.height * way.scale)),
                0);
    }
    int wrong = 0;
    for (int g = 0; g < font.glyphCount; ++g) {
      const PixelGrid cell = SfntCell(font, g, nineDots);
      std::string fault;
      const PixelGrid drawn =
          Render(face.get(), g + 1, way.flags, cell, AscentOf(font), way.scale, fault);
      const PixelGrid expected = Scaled(cell, way.scale);
      if (fault.empty() && drawn.ink == expected.ink) continue;
      if (++wrong <= 3)
        ADD_FAILURE() << "glyph " << g << " " << fault << "\nexpected\n"
                      << Picture(expected) << "drawn\n"
                      << Picture(drawn);
    }
    EXPECT_EQ(wrong, 0);
  }
}

constexpr const char* kConsoleFonts = "/usr/share/consolefonts";

class ConsoleFontTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ConsoleFontTest, FreeTypeDrawsEveryGlyphAsTheSource) {
  const std::string path = std::string(kConsoleFonts) + "/" + GetParam();
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << path << " is not installed (console-setup-linux; scripts/setup.sh)";
  Font font;
  const FontError error = ReadFontFile(path, FontFormat::kPsf, font);
  ASSERT_FALSE(error) << error.what;
  // With the font's own table (Greek letters among them), as users convert it.
  ExpectEveryGlyphExact(font, false);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ConsoleFontTest,
                         ::testing::Values("Lat15-VGA16.psf.gz", "Lat15-VGA8.psf.gz",
                                           "Lat15-VGA14.psf.gz"));

// A font of every pattern the tracer meets: random pixels, with the line-drawing codes full
// to their eighth column so that the ninth repeats it.
Font RandomFont(int height, unsigned seed) {
  Font font;
  font.height = height;
  font.ascent = height - height / 4;
  std::mt19937 random(seed);
  for (int i = 0; i < kGlyphCount * height; ++i)
    font.rows.push_back(static_cast<std::uint8_t>(random() & 0xFF));
  return font;
}

TEST(SfntWriter, NineDotCellsAndRandomPixelsComeBackExact) {
  ExpectEveryGlyphExact(RandomFont(16, 9), true);
  ExpectEveryGlyphExact(RandomFont(13, 10), false);
}

TEST(SfntWriter, NinthColumnRepeatsTheEighthForLineGraphicsOnly) {
  Font font = RandomFont(4, 1);
  std::fill(font.rows.begin(), font.rows.end(), 0x01);  // the eighth column everywhere
  for (const int code : {0x41, 0xBF, 0xC0, 0xC4, 0xDF, 0xE0}) {
    const PixelGrid cell = SfntCell(font, code, true);
    ASSERT_EQ(cell.width, 9);
    EXPECT_EQ(cell.At(8, 0), code >= 0xC0 && code <= 0xDF) << code;
    EXPECT_TRUE(cell.At(7, 0));
  }
}

// ---- the character map ----

TEST(SfntWriter, CharacterMapFromTheFontOrCodePage437) {
  Font font = RandomFont(8, 2);
  FreeType freetype;
  {
    bool cp437 = false;
    SfntOptions options{SfntKind::kBitmapOnly, false, false, "F", "1.0", 0};
    std::vector<std::uint8_t> bytes;
    ASSERT_FALSE(EncodeSfnt(font, options, bytes, &cp437));
    EXPECT_TRUE(cp437);
    FaceHandle face = freetype.Open(bytes);
    EXPECT_EQ(FT_Get_Char_Index(face.get(), 'A'), 0x41u + 1);
    EXPECT_EQ(FT_Get_Char_Index(face.get(), 0x2500), 0xC4u + 1);  // a line-drawing character
    EXPECT_EQ(FT_Get_Char_Index(face.get(), 0x263A), 0x01u + 1);
  }
  font.unicode.assign(kGlyphCount, GlyphUnicode{});
  font.unicode[5].points = {U'x', 0x1F600};
  font.unicode[6].points = {U'x', U'y'};  // an earlier glyph keeps a character claimed twice
  bool cp437 = true;
  std::vector<std::uint8_t> bytes;
  ASSERT_FALSE(EncodeSfnt(font, {SfntKind::kOutlines, false, false, "F", "1.0", 0}, bytes, &cp437));
  EXPECT_FALSE(cp437);
  FaceHandle face = freetype.Open(bytes);
  EXPECT_EQ(FT_Get_Char_Index(face.get(), 'x'), 6u);
  EXPECT_EQ(FT_Get_Char_Index(face.get(), 'y'), 7u);
  EXPECT_EQ(FT_Get_Char_Index(face.get(), 0x1F600), 6u);  // beyond the BMP: format 12
  EXPECT_EQ(FT_Get_Char_Index(face.get(), 'A'), 0u);
}

TEST(SfntWriter, FacePropertiesAndRefusals) {
  Font font = RandomFont(14, 3);
  FreeType freetype;
  std::vector<std::uint8_t> bytes = Encoded(font, SfntKind::kOutlines);
  FaceHandle face = freetype.Open(bytes);
  EXPECT_STREQ(face->family_name, "Test Font");
  std::string version;  // the Windows name record, in UTF-16BE
  for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face.get()); ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face.get(), i, &name) != 0 || name.name_id != TT_NAME_ID_VERSION_STRING ||
        name.platform_id != TT_PLATFORM_MICROSOFT)
      continue;
    for (FT_UInt k = 1; k < name.string_len; k += 2) version += static_cast<char>(name.string[k]);
  }
  EXPECT_EQ(version, "Version 1.2.3");
  EXPECT_TRUE(FT_IS_FIXED_WIDTH(face.get()));
  EXPECT_TRUE(FT_IS_SCALABLE(face.get()));
  EXPECT_EQ(face->units_per_EM % font.height, 0);
  ASSERT_EQ(face->num_fixed_sizes, 1);
  EXPECT_EQ(face->available_sizes[0].height, 14);
  bytes = Encoded(font, SfntKind::kBitmapOnly);
  face = freetype.Open(bytes);
  EXPECT_FALSE(FT_IS_SCALABLE(face.get()));

  SfntOptions aspect{SfntKind::kOutlines, false, true, "A", "1.0", 0};
  ASSERT_FALSE(EncodeSfnt(font, aspect, bytes));
  face = freetype.Open(bytes);
  EXPECT_EQ(face->num_fixed_sizes, 0);  // outlines only
  ASSERT_EQ(FT_Load_Glyph(face.get(), 1, FT_LOAD_NO_SCALE), 0);
  EXPECT_EQ(face->glyph->metrics.horiAdvance * 27, 8 * 20 * face->units_per_EM / 14);

  struct Refusal {
    const char* what;
    SfntOptions options;
  };
  const Refusal refusals[] = {
      {"an empty family", {SfntKind::kOutlines, false, false, "", "1.0", 0}},
      {"a family beyond ASCII", {SfntKind::kOutlines, false, false, "Caf\xc3\xa9", "1.0", 0}},
      {"a family with a tab", {SfntKind::kOutlines, false, false, "a\tb", "1.0", 0}},
      {"an OTB at 4:3", {SfntKind::kBitmapOnly, false, true, "A", "1.0", 0}},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_TRUE(EncodeSfnt(font, r.options, bytes));
    EXPECT_TRUE(bytes.empty());
  }
  font.width = 6;
  EXPECT_TRUE(EncodeSfnt(font, {SfntKind::kOutlines, true, false, "A", "1.0", 0}, bytes));
}

}  // namespace
}  // namespace kf::fonts
