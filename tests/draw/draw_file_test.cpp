// Opening and saving each format through the format library: a save changes only the bytes
// of the glyphs edited, and keeps what the editor does not edit (a PSF's other half, Unicode
// table and header, a BDF's other characters and properties, a gzip header).
#include "draw/draw_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "draw/font_rows.h"
#include "draw/glyph_labels.h"
#include "tests/support/temp_dir.h"

namespace kf {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string ToText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

struct Opened {
  OpenResult result;
  GlyphFont font;
  FontOrigin origin;
  std::string error;
};

Opened Open(const std::string& path, int half = 0) {
  Opened opened;
  opened.result = OpenDrawFont(path, half, opened.font, opened.origin, opened.error);
  return opened;
}

// The unpacked bytes of the file saved.
Bytes Encoded(const GlyphFont& font, const FontOrigin& origin) {
  Bytes bytes;
  FontOrigin saved;
  std::string error;
  EXPECT_TRUE(EncodeDrawFont(font, origin, bytes, saved, error)) << error;
  return bytes;
}

void AppendLe32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PSF2 of 512 glyphs 6 pixels wide and 10 high, every byte of the glyphs set from its
// offset (padding bits too), with a Unicode table behind them.
Bytes Psf2Font() {
  Bytes data = {0x72, 0xb5, 0x4a, 0x86};
  for (std::uint32_t word : {0u, 32u, 1u, 512u, 10u, 10u, 6u}) AppendLe32(data, word);
  for (int at = 0; at < 512 * 10; ++at) data.push_back(static_cast<std::uint8_t>(at * 7 + 3));
  for (int glyph = 0; glyph < 512; ++glyph) {
    data.push_back(static_cast<std::uint8_t>('A' + glyph % 26));
    data.push_back(0xFF);
  }
  return data;
}

TEST(FontFormats, RawFontsOfEveryHeightOpenAndSaveAsTheyWere) {
  test::TempDir dir;
  for (int height : {1, 8, 14, 16}) {
    std::string bytes(static_cast<std::size_t>(256 * height), '\0');
    for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>(at * 13);
    const std::string path = dir.Write("font" + std::to_string(height), bytes);
    const Opened opened = Open(path);
    ASSERT_EQ(opened.result, OpenResult::kOpened) << opened.error;
    EXPECT_EQ(opened.font.shape, (GlyphShape{height, 8}));
    EXPECT_EQ(opened.font.glyphs[1][0], static_cast<std::uint8_t>(height * 13));
    EXPECT_EQ(ToText(Encoded(opened.font, opened.origin)), bytes);
  }
}

TEST(FontFormats, APsf2KeepsItsOtherHalfTableAndPaddingBitsWhenOneGlyphChanges) {
  test::TempDir dir;
  const Bytes original = Psf2Font();
  const std::string path = dir.Write("f.psf", ToText(original));
  Opened opened = Open(path, 1);
  ASSERT_EQ(opened.result, OpenResult::kOpened) << opened.error;
  EXPECT_EQ(opened.origin.Format(), fonts::FontFormat::kPsf2);
  EXPECT_EQ(opened.font.shape, (GlyphShape{10, 6}));
  // Glyph 65 of the second half is glyph 321 of the file; only its 6 pixel bits are read.
  const std::size_t at = 32 + 321 * 10;
  EXPECT_EQ(opened.font.glyphs[65][0], original[at] & 0xFC);

  EXPECT_EQ(Encoded(opened.font, opened.origin), original) << "unchanged, it saves as it was";
  opened.font.glyphs[65][2] ^= 0x80;
  Bytes expected = original;
  expected[at + 2] ^= 0x80;
  EXPECT_EQ(Encoded(opened.font, opened.origin), expected);
}

// One of Debian's 512-glyph console fonts, gzipped: saved unchanged it unpacks to the same
// bytes, and one pixel changed differs from the original only in that pixel's bit.
TEST(FontFormats, ADebianConsoleFontDiffersOnlyInTheChangedPixel) {
  const std::string debianFont = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";
  if (!std::filesystem::exists(debianFont)) GTEST_SKIP() << debianFont << " is not installed";
  Opened opened = Open(debianFont, 1);
  ASSERT_EQ(opened.result, OpenResult::kOpened) << opened.error;
  ASSERT_TRUE(opened.origin.gzipped);
  ASSERT_EQ(opened.origin.Format(), fonts::FontFormat::kPsf);
  Bytes unpacked, header;
  std::string error;
  ASSERT_FALSE(fonts::Gunzip(ToBytes(test::ReadBytes(debianFont)), unpacked, &header));
  EXPECT_EQ(header, opened.origin.gzipHeader);

  EXPECT_EQ(Encoded(opened.font, opened.origin), unpacked);

  opened.font.glyphs[65][3] ^= 0x10;  // half 1: glyph 321, after the 4-byte header
  Bytes expected = unpacked;
  expected[4 + 321 * 16 + 3] ^= 0x10;
  EXPECT_EQ(Encoded(opened.font, opened.origin), expected);
}

constexpr const char* kBdf =
    "STARTFONT 2.1\n"
    "COMMENT made by hand for the test\n"
    "FONT -test-fixed-medium-r-normal--8-80-75-75-c-60-iso10646-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 6 8 0 -2\n"
    "STARTPROPERTIES 3\n"
    "FONT_ASCENT 6\n"
    "FONT_DESCENT 2\n"
    "COPYRIGHT \"kept as it is\"\n"
    "ENDPROPERTIES\n"
    "CHARS 3\n"
    "STARTCHAR A\n"
    "ENCODING 65\n"
    "SWIDTH 750 0\n"
    "DWIDTH 6 0\n"
    "BBX 3 2 1 0\n"
    "BITMAP\n"
    "E0\n"
    "A0\n"
    "ENDCHAR\n"
    "STARTCHAR uni012C\n"
    "ENCODING 300\n"
    "SWIDTH 750 0\n"
    "DWIDTH 6 0\n"
    "BBX 6 8 0 -2\n"
    "BITMAP\n"
    "FC\nFC\nFC\nFC\nFC\nFC\nFC\nFC\n"
    "ENDCHAR\n"
    "STARTCHAR space\n"
    "ENCODING 32\n"
    "SWIDTH 750 0\n"
    "DWIDTH 6 0\n"
    "BBX 0 0 0 0\n"
    "BITMAP\n"
    "ENDCHAR\n"
    "ENDFONT\n";

TEST(FontFormats, ABdfGlyphIsPlacedInItsCellAndOnlyEditedCharactersAreRewritten) {
  test::TempDir dir;
  const std::string path = dir.Write("f.bdf", kBdf);
  Opened opened = Open(path);
  ASSERT_EQ(opened.result, OpenResult::kOpened) << opened.error;
  EXPECT_EQ(opened.font.shape, (GlyphShape{8, 6})) << "a BDF keeps its own width";
  // BBX 3 2 1 0: two rows ending at the baseline (cell rows 4 and 5), one column in.
  Glyph a{};
  a[4] = 0x70;
  a[5] = 0x50;
  EXPECT_EQ(opened.font.glyphs[65], a);
  EXPECT_EQ(Encoded(opened.font, opened.origin), ToBytes(kBdf)) << "unchanged, as it was";

  opened.font.glyphs[65][0] = 0x84;  // A gains a pixel at the top
  opened.font.glyphs[66][7] = 0xFC;  // and B, which the file lacks, is drawn
  const std::string saved = ToText(Encoded(opened.font, opened.origin));
  for (const char* kept :
       {"COMMENT made by hand for the test\n", "COPYRIGHT \"kept as it is\"\n", "CHARS 4\n",
        "STARTCHAR uni012C\nENCODING 300\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 8 0 -2\nBITMAP\n"
        "FC\nFC\nFC\nFC\nFC\nFC\nFC\nFC\nENDCHAR\n",
        "STARTCHAR space\nENCODING 32\n",
        "ENCODING 66\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 8 0 -2\nBITMAP\n00\n00\n"})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept << " in\n" << saved;

  const std::string again = dir.Write("again.bdf", saved);
  const Opened reread = Open(again);
  ASSERT_EQ(reread.result, OpenResult::kOpened) << reread.error;
  EXPECT_EQ(reread.font.shape, opened.font.shape);
  EXPECT_EQ(reread.font.glyphs, opened.font.glyphs);
  EXPECT_EQ(reread.font.labels[65], opened.font.labels[65]);
}

// A scanline across the font changes the height a save writes: both halves of a PSF (its
// header saying so, its table kept), and a BDF's box, ascent and every character it maps.
TEST(FontFormats, ANewHeightIsSavedInBothHalvesOfAPsfAndInABdfsMetrics) {
  test::TempDir dir;
  const Bytes original = Psf2Font();
  Opened psf = Open(dir.Write("f.psf", ToText(original)), 1);
  ASSERT_EQ(psf.result, OpenResult::kOpened) << psf.error;
  ASSERT_TRUE(EditFontRows(psf.font, RowEdit::kInsertBlank, 1));
  const Bytes saved = Encoded(psf.font, psf.origin);
  ASSERT_EQ(saved.size(), original.size() + 512) << "a row more in each of 512 glyphs";
  EXPECT_EQ(saved[20], 11) << "bytes per glyph";
  EXPECT_EQ(saved[24], 11) << "height";
  for (int glyph : {0, 65, 255, 256, 321, 511}) {
    EXPECT_EQ(saved[32 + glyph * 11], 0) << "the blank row on top of glyph " << glyph;
    for (int row = 0; row < 10; ++row)
      EXPECT_EQ(saved[32 + glyph * 11 + 1 + row], original[32 + glyph * 10 + row] & 0xFC)
          << "glyph " << glyph << " row " << row;
  }
  EXPECT_TRUE(std::equal(original.end() - 1024, original.end(), saved.end() - 1024))
      << "the Unicode table as it was";

  Opened bdf = Open(dir.Write("f.bdf", kBdf));
  ASSERT_EQ(bdf.result, OpenResult::kOpened) << bdf.error;
  ASSERT_TRUE(EditFontRows(bdf.font, RowEdit::kDuplicate, 5));
  const std::string text = ToText(Encoded(bdf.font, bdf.origin));
  for (const char* line :
       {"FONTBOUNDINGBOX 6 9 0 -2\n", "FONT_ASCENT 7\n", "FONT_DESCENT 2\n",
        "COPYRIGHT \"kept as it is\"\n",
        // U+012C, which code page 437 lacks, is glyph 256: it takes the
        // new height with the rest.
        "STARTCHAR uni012C\nENCODING 300\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 9 0 -2\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  const Opened reread = Open(dir.Write("again.bdf", text));
  ASSERT_EQ(reread.result, OpenResult::kOpened) << reread.error;
  EXPECT_EQ(reread.font.shape.height, 9);
  EXPECT_EQ(reread.font.glyphs, bdf.font.glyphs);
  Glyph a{};
  a[4] = a[5] = 0x70;  // row 5 doubled: the A's top row twice
  a[6] = 0x50;
  EXPECT_EQ(reread.font.glyphs[65], a);
}

TEST(FontFormats, NewFontsTakeTheFormatTheirNameEndsWithAndReadBack) {
  using fonts::FontFormat;
  struct Case {
    const char* name;
    FontFormat format;
    bool gzipped;
  };
  const Case cases[] = {{"a.psf", FontFormat::kPsf, false},   {"a.psfu.gz", FontFormat::kPsf, true},
                        {"a.bdf", FontFormat::kBdf, false},   {"a.bdf.gz", FontFormat::kBdf, true},
                        {"a.yaff", FontFormat::kYaff, false}, {"a.png", FontFormat::kPng, false},
                        {"a.fnt", FontFormat::kRaw, false},   {"noending", FontFormat::kRaw, false},
                        {"a.fnt.gz", FontFormat::kRaw, true}};
  test::TempDir dir;
  GlyphFont font;
  font.shape = {14, 8};
  for (int code = 0; code < 256; ++code)
    font.glyphs[code][code % 14] = static_cast<std::uint8_t>(code);
  font.labels = LabelsOf(fonts::Font{}, 0);  // code page 437's, where a file says nothing
  for (const Case& c : cases) {
    const FontOrigin origin = OriginForName(c.name, font.shape);
    EXPECT_EQ(origin.Format(), c.format) << c.name;
    EXPECT_EQ(origin.gzipped, c.gzipped) << c.name;
    Bytes bytes = Encoded(font, origin);
    if (c.gzipped) {
      Bytes packed;
      std::string error;
      ASSERT_FALSE(fonts::Gzip(bytes, packed));
      bytes = packed;
    }
    const std::string path = dir.File(c.name);
    test::WriteBytes(path, ToText(bytes));
    const Opened opened = Open(path);
    ASSERT_EQ(opened.result, OpenResult::kOpened) << c.name << ": " << opened.error;
    EXPECT_EQ(opened.font.shape, font.shape) << c.name;
    EXPECT_EQ(opened.font.glyphs, font.glyphs) << c.name;
  }
}

TEST(FontFormats, FilesThatAreNoFontToEditAreRefusedWithTheReason) {
  test::TempDir dir;
  Bytes tall = {0x36, 0x04, 0x00, 32};
  tall.resize(4 + 256 * 32);
  Bytes wide = Psf2Font();
  wide[28] = 9;
  const Bytes psf256 = {0x36, 0x04, 0x00, 8};
  std::string tallBdf = kBdf;
  tallBdf.replace(tallBdf.find("FONT_DESCENT 2"), 14, "FONT_DESCENT 12");
  struct Case {
    const char* what;
    std::string bytes;
    int half;
    const char* reason;
  };
  Bytes shortPsf = psf256;
  shortPsf.resize(4 + 256 * 8);
  const Case cases[] = {
      {"a raw file of no glyph size", std::string(100, 'x'), 0, "not 256 glyphs"},
      {"an empty file", "", 0, "empty"},
      {"rows above 16", ToText(tall), 0, "32 rows"},
      {"wider than 8", ToText(wide), 0, "9 pixels wide"},
      {"no second half", ToText(shortPsf), 1, "no half 1"},
      {"a PSF cut short", ToText(psf256), 0, "truncated"},
      {"a BDF cell of 18 rows", tallBdf, 0, "18 rows"},
      {"gzip cut short", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x01", 11), 0,
       "damaged or cut short"},
  };
  for (const Case& c : cases) {
    const Opened opened = Open(dir.Write("bad", c.bytes), c.half);
    EXPECT_EQ(opened.result, OpenResult::kRefused) << c.what;
    EXPECT_NE(opened.error.find(c.reason), std::string::npos) << c.what << ": " << opened.error;
  }
  EXPECT_EQ(Open(dir.File("none")).result, OpenResult::kMissing);
  EXPECT_EQ(Open(dir.File("bad/below")).result, OpenResult::kRefused) << "a path through a file";
}

}  // namespace
}  // namespace kf
