// The font model and each format's reader and writer, on small fonts built here.
#include "fonts/font_formats.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <tuple>

#include "platform/common/cp437.h"
#include "tests/fonts/font_test_support.h"

namespace kf::fonts {
namespace {

using test::AsBytes;
using test::AsString;
using test::RandomBytes;

Font Decode(const std::string& bytes, FontFormat format) {
  Font font;
  const FontError error = DecodeFont(AsBytes(bytes), format, font);
  EXPECT_FALSE(error) << error.what;
  return font;
}

std::string Encode(const Font& font, FontFormat format) {
  std::vector<std::uint8_t> out;
  const FontError error = EncodeFont(font, format, out);
  EXPECT_FALSE(error) << error.what;
  return AsString(out);
}

TEST(Cp437, FontLabelsAreTheControlGraphicsWithCodeZeroAsNullAndEveryCodeMapsBack) {
  EXPECT_EQ(Cp437FontLabel(0x00), 0x0000u);  // the card draws it as a blank; a font names it
  EXPECT_EQ(Cp437ToUnicode(0x00), 0x0020u);
  EXPECT_EQ(Cp437FontLabel(0x01), 0x263Au);
  EXPECT_EQ(Cp437FontLabel(0x1F), 0x25BCu);
  EXPECT_EQ(Cp437FontLabel(0x41), 0x0041u);
  EXPECT_EQ(Cp437FontLabel(0x7F), 0x2302u);
  EXPECT_EQ(Cp437FontLabel(0xC4), 0x2500u);
  EXPECT_EQ(Cp437FontLabel(0xFF), 0x00A0u);
  for (int c = 0; c < kGlyphCount; ++c)
    EXPECT_EQ(Cp437CodeForFontLabel(Cp437FontLabel(c)), std::optional<std::uint8_t>(c));
  EXPECT_EQ(Cp437CodeForFontLabel(0x20AC), std::nullopt);  // the euro sign is not in code page 437
}

TEST(FontNames, EndingsSelectTheFormatAndGzip) {
  const struct {
    const char* name;
    FontFormat format;
    bool gzip;
  } cases[] = {
      {"a.fnt", FontFormat::kRaw, false},   {"a.f16", FontFormat::kRaw, false},
      {"a.psf", FontFormat::kPsf, false},   {"a.psfu", FontFormat::kPsf, false},
      {"a.psf.gz", FontFormat::kPsf, true}, {"A.BDF", FontFormat::kBdf, false},
      {"a.pcf.gz", FontFormat::kPcf, true}, {"a.png", FontFormat::kPng, false},
      {"a.yaff", FontFormat::kYaff, false}, {"a.gz", FontFormat::kRaw, true},
  };
  for (const auto& c : cases) {
    bool gzip = !c.gzip;
    EXPECT_EQ(FormatForName(c.name, &gzip), c.format) << c.name;
    EXPECT_EQ(gzip, c.gzip) << c.name;
  }
}

TEST(FontCell, ShortFontsAreCentredInTheSixteenRowCell) {
  const struct {
    int rows;
    int above;
  } cases[] = {{1, 7}, {8, 4}, {13, 1}, {14, 1}, {16, 0}};
  for (const auto& c : cases) {
    const std::string raw(static_cast<std::size_t>(kGlyphCount) * c.rows, '\xFF');
    const Font font = Decode(raw, FontFormat::kRaw);
    ASSERT_EQ(font.height, c.rows);
    const CharSet set = ToCharSet(font);
    for (int code : {0, 0x41, 0xFF}) {
      for (int r = 0; r < kBytesPerGlyph; ++r) {
        const bool ink = r >= c.above && r < c.above + c.rows;
        EXPECT_EQ(set[code * kBytesPerGlyph + r], ink ? 0xFF : 0x00)
            << c.rows << " rows, code " << code << ", row " << r;
      }
    }
  }
}

TEST(FontCell, TallAndWideFontsAreRefusedWithTheReason) {
  const Font tall = Decode(std::string(kGlyphCount * 20, '\0'), FontFormat::kRaw);
  EXPECT_NE(CheckFitsCell(tall).what.find("20 rows tall"), std::string::npos);
  Font wide = FromCharSet(CharSet{});
  wide.width = 9;
  EXPECT_NE(CheckFitsCell(wide).what.find("9 pixels wide"), std::string::npos);
  EXPECT_FALSE(CheckFitsCell(FromCharSet(CharSet{})));
}

// A PSF2 of 256 glyphs, 7 x 14, with a 4-byte extension to its header and a table.
std::string OddPsf2() {
  auto le32 = [](std::uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  std::string bytes = "\x72\xB5\x4A\x86" + le32(0) + le32(36) + le32(1) + le32(256) + le32(14) +
                      le32(14) + le32(7) + "EXTN";
  bytes += RandomBytes(256 * 14, 7);
  for (int g = 0; g < 256; ++g) bytes += std::string{char(g < 128 ? g : 'x'), '\xFF'};
  return bytes;
}

TEST(Psf, ASaveLikeTheSourceKeepsHeaderAndTableByteForByte) {
  const std::string source = OddPsf2();
  Font font = Decode(source, FontFormat::kPsf);
  EXPECT_EQ(font.height, 14);
  EXPECT_EQ(font.width, 7);
  EXPECT_EQ(font.glyphCount, 256);
  EXPECT_EQ(std::memcmp(font.Glyph(0), source.data() + 36, 14), 0);
  font.Glyph(0x41)[3] ^= 0x80;

  std::vector<std::uint8_t> saved;
  ASSERT_FALSE(EncodeLikeSource(font, saved));
  std::string expected = source;
  expected[36 + 0x41 * 14 + 3] ^= '\x80';
  EXPECT_EQ(AsString(saved), expected);
}

TEST(Psf, WritesPsf1AndPsf2WithACodePage437Table) {
  const Font font = FromCharSet(CharSet{});
  const std::string psf1 = Encode(font, FontFormat::kPsf);
  ASSERT_EQ(psf1.size(), 4 + 4096 + 256 * 4u);
  EXPECT_EQ(psf1.substr(0, 4), std::string("\x36\x04\x02\x10", 4));
  // 0xC4's entry: U+2500 then the end mark.
  EXPECT_EQ(psf1.substr(4 + 4096 + 0xC4 * 4, 4), std::string("\x00\x25\xFF\xFF", 4));

  const std::string psf2 = Encode(font, FontFormat::kPsf2);
  const std::string header(
      "\x72\xB5\x4A\x86\0\0\0\0\x20\0\0\0\x01\0\0\0\0\x01\0\0"
      "\x10\0\0\0\x10\0\0\0\x08\0\0\0",
      32);
  EXPECT_EQ(psf2.substr(0, 32), header);
  const std::string table = psf2.substr(32 + 4096);
  EXPECT_EQ(table.substr(0, 2), std::string("\0\xFF", 2));       // code 0 is U+0000
  EXPECT_NE(table.find("\xE2\x94\x80\xFF"), std::string::npos);  // U+2500 in UTF-8
}

TEST(Psf, HeadersThatClaimMoreThanTheFileHoldsAreRefused) {
  auto le32 = [](std::uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  auto psf2 = [&](std::uint32_t header, std::uint32_t count, std::uint32_t size,
                  std::uint32_t height, std::uint32_t width) {
    return "\x72\xB5\x4A\x86" + le32(0) + le32(header) + le32(0) + le32(count) + le32(size) +
           le32(height) + le32(width) + std::string(4096, '\0');
  };
  const struct {
    std::string bytes;
    const char* says;
  } cases[] = {
      {psf2(32, 0x80000000u, 16, 16, 8), "claims 2147483648 glyphs"},
      {psf2(32, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 8), "rows tall"},
      {psf2(0xFFFFFFF0u, 256, 16, 16, 8), "header claims a size"},
      {psf2(32, 256, 32, 16, 16), "16 pixels wide"},
      {psf2(32, 256, 16, 16, 8).substr(0, 2000), "more than the file's 2000 bytes"},
      {psf2(32, 128, 16, 16, 8), "128 glyphs"},
      {std::string("\x36\x04\x00\x10", 4) + std::string(4095, '\0'), "truncated"},
      {std::string("\x36\x04\x00\x00", 4), "no rows"},
      {std::string("\x36\x04", 2), "cut short"},
      {std::string("PK\x03\x04 not a font"), "not a PSF"},
  };
  for (const auto& c : cases) {
    Font font;
    const FontError error = DecodeFont(AsBytes(c.bytes), FontFormat::kPsf, font);
    EXPECT_TRUE(error) << c.says;
    EXPECT_NE(error.what.find(c.says), std::string::npos) << error.what;
  }
}

// A BDF of the given registry with characters (encoding, width, first row byte).
std::string MakeBdf(const std::string& registry, const std::string& encoding,
                    const std::vector<std::tuple<int, int, int>>& chars) {
  std::ostringstream text;
  text << "STARTFONT 2.1\nFONT -test-test-Medium-R-Normal--16-160-75-75-C-80-" << registry << '-'
       << encoding << "\nSIZE 16 75 75\nFONTBOUNDINGBOX 16 16 0 -4\nSTARTPROPERTIES 4\n"
       << "CHARSET_REGISTRY \"" << registry << "\"\nCHARSET_ENCODING \"" << encoding << "\"\n"
       << "FONT_ASCENT 12\nFONT_DESCENT 4\nENDPROPERTIES\nCHARS " << chars.size() << '\n';
  for (const auto& [code, width, first] : chars) {
    text << "STARTCHAR c" << code << "\nENCODING " << code << "\nSWIDTH 500 0\nDWIDTH " << width
         << " 0\nBBX " << width << " 16 0 -4\nBITMAP\n";
    for (int r = 0; r < 16; ++r) {
      char row[8];
      std::snprintf(row, sizeof row, width > 8 ? "%02X00\n" : "%02X\n", r == 0 ? first : r);
      text << row;
    }
    text << "ENDCHAR\n";
  }
  text << "ENDFONT\n";
  return text.str();
}

TEST(Bdf, RegistryDecidesWhetherEncodingsAreUnicodeOrCodes) {
  const struct {
    const char* registry;
    const char* encoding;
    int encodingOfBox;  // the ENCODING that holds code 0xC4's glyph
    int encodingOfE;    // ... and code 0x82 (e acute)
  } cases[] = {
      {"ISO10646", "1", 0x2500, 0xE9},
      {"ISO8859", "1", -1, 0xE9},  // Latin-1 has no box drawing
      {"IBM", "CP437", 0xC4, 0x82},
      {"MICROSOFT", "CP1251", 0xC4, 0x82},
  };
  for (const auto& c : cases) {
    std::vector<std::tuple<int, int, int>> chars = {
        {0x41, 8, 0xA1}, {0xE9, 8, 0xE9}, {0x82, 8, 0x82}, {0xC4, 8, 0xC4}};
    if (c.encodingOfBox == 0x2500) chars.push_back({0x2500, 8, 0x25});
    const Font font = Decode(MakeBdf(c.registry, c.encoding, chars), FontFormat::kBdf);
    ASSERT_EQ(font.height, 16) << c.registry;
    EXPECT_EQ(font.Glyph(0x41)[0], 0xA1) << c.registry;
    const int boxFirst = c.encodingOfBox == 0x2500 ? 0x25 : c.encodingOfBox == 0xC4 ? 0xC4 : 0;
    EXPECT_EQ(font.Glyph(0xC4)[0], boxFirst) << c.registry;
    EXPECT_EQ(font.Glyph(0x82)[0], c.encodingOfE == 0xE9 ? 0xE9 : 0x82) << c.registry;
    EXPECT_EQ(font.sourceEncoding[0xC4], c.encodingOfBox) << c.registry;
  }
}

TEST(Bdf, MissingAndWideCharactersAreLeftBlankAndListed) {
  const Font font =
      Decode(MakeBdf("ISO10646", "1", {{0x41, 8, 0xFF}, {0x42, 16, 0xFF}}), FontFormat::kBdf);
  EXPECT_EQ(font.blankCodes.size(), 255u);
  EXPECT_EQ(std::count(font.blankCodes.begin(), font.blankCodes.end(), 0x41), 0);
  EXPECT_EQ(std::count(font.blankCodes.begin(), font.blankCodes.end(), 0x42), 1);
  EXPECT_EQ(font.Glyph(0x42)[0], 0);

  Font none;
  const FontError error =
      DecodeFont(AsBytes(MakeBdf("ISO10646", "1", {{0x42, 16, 0xFF}})), FontFormat::kBdf, none);
  EXPECT_NE(error.what.find("none of its characters fits"), std::string::npos) << error.what;
}

TEST(Bdf, ASaveLikeTheSourceRedoesOnlyEditedGlyphs) {
  const std::string source =
      MakeBdf("ISO10646", "1", {{0x41, 8, 0xA1}, {0x42, 8, 0xB2}, {0x4E00, 16, 0x11}});
  Font font = Decode(source, FontFormat::kBdf);
  font.Glyph(0x42)[0] = 0x0F;  // edited
  font.Glyph(0x01)[5] = 0x18;  // the font had no U+263A: a new character
  std::vector<std::uint8_t> saved;
  ASSERT_FALSE(EncodeLikeSource(font, saved));
  const std::string text = AsString(saved);

  // The properties, and the untouched characters (the wide one among them), stay as they were.
  EXPECT_EQ(text.substr(0, text.find("CHARS ")), source.substr(0, source.find("CHARS ")));
  for (const char* kept : {"STARTCHAR c65\n", "STARTCHAR c19968\n"}) {
    const std::size_t start = source.find(kept);
    const std::string block = source.substr(start, source.find("ENDCHAR\n", start) - start);
    EXPECT_NE(text.find(block), std::string::npos) << kept;
  }
  const std::size_t edited = text.find("STARTCHAR c66\n");
  EXPECT_EQ(text.substr(edited, text.find("ENDCHAR", edited) - edited).find("BITMAP\n0F\n01\n"),
            text.substr(edited).find("BITMAP\n"));
  EXPECT_NE(text.find("CHARS 4\n"), std::string::npos);
  EXPECT_NE(text.find("ENCODING 9786\n"), std::string::npos);
  const Font again = Decode(text, FontFormat::kBdf);
  EXPECT_EQ(again.rows, font.rows);
}

// A non-palette PNG, written through libpng's simplified API.
std::string GreyPng(const std::vector<std::uint8_t>& pixels, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), width, nullptr);
  std::string out(size, '\0');
  EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), width, nullptr),
            0);
  out.resize(size);
  return out;
}

TEST(Png, PaperIsPaletteEntryZeroOrTheCommonerColour) {
  // Grey: dark ink on light paper in one sheet; three colours in the other.
  std::vector<std::uint8_t> grey(128 * 256, 200);
  grey[0] = 10;                 // code 0, row 0, leftmost pixel
  grey[128 * 16 + 8 + 7] = 10;  // code 17, row 0, rightmost pixel
  const Font font = Decode(GreyPng(grey, 128, 256), FontFormat::kPng);
  EXPECT_EQ(font.Glyph(0)[0], 0x80);
  EXPECT_EQ(font.Glyph(17)[0], 0x01);
  EXPECT_EQ(font.Glyph(1)[0], 0x00);

  grey[5] = 99;
  Font refused;
  EXPECT_NE(DecodeFont(AsBytes(GreyPng(grey, 128, 256)), FontFormat::kPng, refused)
                .what.find("more than two colours"),
            std::string::npos);
  EXPECT_NE(DecodeFont(AsBytes(GreyPng(grey, 100, 256)), FontFormat::kPng, refused)
                .what.find("100 x 256"),
            std::string::npos);

  // Our own sheets are palette images: a font mostly ink still reads back as it was.
  CharSet inky;
  inky.fill(0xFF);
  inky[0] = 0;
  const std::string sheet = Encode(FromCharSet(inky), FontFormat::kPng);
  EXPECT_EQ(ToCharSet(Decode(sheet, FontFormat::kPng)), inky);
}

std::string Le32(std::uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A PSF2 of 256 glyphs of `height` rows, glyph g's first row (g % 64) * 4 and its second
// g / 64 * 4 (ink in the six columns of the narrowest font used), with a table giving glyph g the
// characters of `table` (UTF-8, each entry ended by the caller's FFh).
std::string Psf2WithTable(int height, int width, const std::string& table) {
  std::string bytes = "\x72\xB5\x4A\x86" + Le32(0) + Le32(32) + Le32(1) + Le32(256) +
                      Le32(static_cast<std::uint32_t>(height)) +
                      Le32(static_cast<std::uint32_t>(height)) +
                      Le32(static_cast<std::uint32_t>(width));
  for (int g = 0; g < 256; ++g) {
    std::string rows(static_cast<std::size_t>(height), '\0');
    rows[0] = char((g % 64) * 4);
    rows[1] = char(g / 64 * 4);
    bytes += rows;
  }
  return bytes + table;
}

// Glyph 0 is U+00A9 and U+24B8; glyph 1 U+0041 and the sequence U+0041 U+030A; glyph 2 has
// nothing; every other glyph g is U+4E00 + g.
std::string OwnTable() {
  std::string table =
      "\xC2\xA9\xE2\x92\xB8\xFF"
      "A\xFE"
      "A\xCC\x8A\xFF"
      "\xFF";
  for (int g = 3; g < 256; ++g) {
    std::string utf8;
    AppendUtf8(utf8, 0x4E00 + static_cast<char32_t>(g));
    table += utf8 + "\xFF";
  }
  return table;
}

// kbd (psfgettable, setfont) takes PSF1 modes 0 to 5 only: "has sequences" stands for the
// table bit as well, never beside it.
TEST(Psf, APsf1WithSequencesHasTheModeKbdReads) {
  const Font font = Decode(Psf2WithTable(8, 8, OwnTable()), FontFormat::kPsf);
  const std::string psf1 = Encode(font, FontFormat::kPsf);
  ASSERT_GE(psf1.size(), 4u);
  EXPECT_EQ(static_cast<std::uint8_t>(psf1[2]), 0x04);
  EXPECT_EQ(Decode(psf1, FontFormat::kPsf).unicode[1].sequences,
            (std::vector<std::u32string>{U"A\u030A"}));
}

TEST(Psf, ItsTableIsReadIntoTheModelAndEveryWriterWritesIt) {
  const Font font = Decode(Psf2WithTable(8, 6, OwnTable()), FontFormat::kPsf);
  ASSERT_EQ(font.unicode.size(), 256u);
  EXPECT_EQ(font.unicode[0].points, (std::vector<char32_t>{0xA9, 0x24B8}));
  EXPECT_EQ(font.unicode[1].sequences, (std::vector<std::u32string>{U"A\u030A"}));
  EXPECT_TRUE(font.unicode[2].points.empty());
  for (const FontFormat format :
       {FontFormat::kPsf, FontFormat::kPsf2, FontFormat::kBdf, FontFormat::kYaff}) {
    const Font again = Decode(Encode(font, format), format);
    EXPECT_EQ(again.height, 8) << FormatName(format);
    if (format != FontFormat::kPsf) {
      EXPECT_EQ(again.width, 6) << FormatName(format);
    }
    // Whatever order the glyphs come back in, each keeps its characters and its rows.
    for (int g = 0; g < font.glyphCount; ++g) {
      if (font.unicode[g].points.empty()) continue;
      const auto at = std::find_if(again.unicode.begin(), again.unicode.end(), [&](auto& u) {
        return !u.points.empty() && u.points.front() == font.unicode[g].points.front();
      });
      ASSERT_NE(at, again.unicode.end()) << FormatName(format) << " glyph " << g;
      EXPECT_EQ(at->points, font.unicode[g].points) << FormatName(format) << " glyph " << g;
      const int placed = static_cast<int>(at - again.unicode.begin());
      EXPECT_EQ(std::memcmp(again.Glyph(placed), font.Glyph(g), 8), 0) << FormatName(format);
    }
  }
  const std::string bdf = Encode(font, FontFormat::kBdf);
  EXPECT_NE(bdf.find("ENCODING 169\n"), std::string::npos);
  EXPECT_NE(bdf.find("ENCODING 9400\n"), std::string::npos);
  EXPECT_NE(bdf.find("BBX 6 8 "), std::string::npos);
  EXPECT_EQ(bdf.find("COPYRIGHT"), std::string::npos);
  const auto properties = bdf.substr(bdf.find("STARTPROPERTIES"),
                                     bdf.find("ENDPROPERTIES") - bdf.find("STARTPROPERTIES"));
  EXPECT_EQ(
      properties.rfind("STARTPROPERTIES " + std::to_string(test::LineCount(properties) - 1), 0),
      0u);
}

TEST(Psf, AVersionOtherThanZeroIsRefusedAndSaysSo) {
  std::string bytes = Psf2WithTable(16, 8, "");
  bytes[4] = 1;
  Font font;
  EXPECT_NE(DecodeFont(AsBytes(bytes), FontFormat::kPsf, font).what.find("version 1"),
            std::string::npos);
}

TEST(CodePage, NamesAreIconvsAndChooseTheCharactersOfCodes0To255) {
  CodePage cp850;
  ASSERT_FALSE(LoadCodePage("CP850", cp850));
  EXPECT_EQ(cp850.points[0x9B], 0xF8u);  // o with a stroke, where code page 437 has the cent
  EXPECT_EQ(cp850.points[0x01], 0x263Au);
  CodePage unknown;
  EXPECT_NE(LoadCodePage("CP-NONE-SUCH", unknown).what.find("CP-NONE-SUCH"), std::string::npos);

  // Glyph 0 (U+00A9) goes where CP850 has the copyright sign, B8h.
  Font font = Decode(Psf2WithTable(8, 8, OwnTable()), FontFormat::kPsf);
  SelectCodePage(font, cp850);
  EXPECT_EQ(font.glyphCount, 256);
  EXPECT_EQ(font.Glyph(0xB8)[0], 0);
  EXPECT_EQ(font.unicode[0xB8].points, (std::vector<char32_t>{0xA9}));
  EXPECT_EQ(font.Glyph(0x41)[0], 4);
  EXPECT_EQ(std::count(font.blankCodes.begin(), font.blankCodes.end(), 0x42), 1);
  EXPECT_TRUE(font.unicode[0x42].points.empty());
}

TEST(Gzip, AFileOfSeveralMembersIsReadWholeAndTrailingBytesAreRefused) {
  std::vector<std::uint8_t> first;
  std::vector<std::uint8_t> second;
  ASSERT_FALSE(Gzip(AsBytes(std::string(2048, 'a')), first));
  ASSERT_FALSE(Gzip(AsBytes(std::string(2048, 'b')), second));
  std::vector<std::uint8_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  std::vector<std::uint8_t> out;
  ASSERT_FALSE(Gunzip(both, out));
  EXPECT_EQ(AsString(out), std::string(2048, 'a') + std::string(2048, 'b'));
  both.push_back('x');
  EXPECT_NE(Gunzip(both, out).what.find("not another gzip member"), std::string::npos);
}

TEST(Png, AChunkThatClaimsMoreThanTheFileHoldsIsRefusedBeforeLibpngSeesIt) {
  // The signature, a 128 x 256 IHDR, and a tEXt chunk claiming 2^31 - 1 bytes: 44 bytes.
  const std::string hostile = std::string(
      "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x80\0\0\x01\0\x01\x03\0\0\0\x41\x37\xec\xe4"
      "\x7f\xff\xff\xfftEXtabc",
      44);
  Font font;
  EXPECT_NE(DecodeFont(AsBytes(hostile), FontFormat::kPng, font)
                .what.find("\"tEXt\" chunk claims 2147483647 bytes"),
            std::string::npos);
}

TEST(Bdf, ARefusedFontNamesTheLineAndTheValue) {
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {"STARTFONT 2.1\nFONTBOUNDINGBOX 8 x 0 0\n", "line 2: FONTBOUNDINGBOX \"8 x 0 0\""},
      {"STARTFONT 2.1\nFONTBOUNDINGBOX 8 16 0 -4\nCHARS 1\nSTARTCHAR a\nENCODING 65\nBBX 8 2 0 0\n"
       "BITMAP\nFF\nZZ\nENDCHAR\nENDFONT\n",
       "line 9: bitmap row \"ZZ\""},
      {"STARTFONT 2.1\nFONTBOUNDINGBOX 8 16 0 -4\nSTARTCHAR a\nENCODING x\n",
       "line 4: ENCODING \"x\""},
  };
  for (const auto& c : cases) {
    Font font;
    const FontError error = DecodeFont(AsBytes(c.text), FontFormat::kBdf, font);
    EXPECT_NE(error.what.find(c.says), std::string::npos) << error.what;
  }
}

TEST(Pcf, ARefusedFontNamesTheTableAndTheValue) {
  auto toc = [](std::uint32_t type, std::uint32_t offset) {
    std::string bytes = std::string(
                            "\x01"
                            "fcp",
                            4) +
                        Le32(1) + Le32(type) + Le32(0) + Le32(16) + Le32(offset);
    return bytes + std::string(100, '\0');
  };
  const struct {
    std::string bytes;
    const char* says;
  } cases[] = {
      {toc(8, 1000), "table \"bitmaps\" starts at offset 1000; the file has 124 bytes"},
      {toc(8, 40), "no \"properties\" table"},
      {std::string("\x01"
                   "fcp",
                   4) +
           Le32(0x7FFFFFFF),
       "claims 2147483647 tables"},
  };
  for (const auto& c : cases) {
    Font font;
    const FontError error = DecodeFont(AsBytes(c.bytes), FontFormat::kPcf, font);
    EXPECT_NE(error.what.find(c.says), std::string::npos) << error.what;
  }
}

TEST(Bdf, ADuplicateEncodingIsSavedAsItWasRead) {
  const std::string source = MakeBdf("ISO10646", "1", {{0x41, 8, 0xA1}, {0x41, 8, 0xB2}});
  Font font = Decode(source, FontFormat::kBdf);
  EXPECT_EQ(font.Glyph(0x41)[0], 0xA1);  // the first block is the one read
  font.Glyph(0x41)[0] = 0x0F;
  std::vector<std::uint8_t> saved;
  ASSERT_FALSE(EncodeLikeSource(font, saved));
  const Font again = Decode(AsString(saved), FontFormat::kBdf);
  EXPECT_EQ(again.Glyph(0x41)[0], 0x0F);
  EXPECT_NE(AsString(saved).find("BITMAP\nB2\n"), std::string::npos);  // the second as it was
}

TEST(Bdf, ALatin1FontExposesEveryCharacterAndACodePageChoosesAmongThem) {
  std::vector<std::tuple<int, int, int>> chars;
  for (int c = 0x20; c < 0x100; ++c) chars.push_back({c, 8, c});
  const std::string source = MakeBdf("ISO8859", "1", chars);
  const Font cp437 = Decode(source, FontFormat::kBdf);
  EXPECT_EQ(cp437.glyphCount, 512);  // what code page 437 lacks follows it
  EXPECT_EQ(cp437.Glyph(0x82)[0], 0xE9);
  const auto a = std::find_if(cp437.unicode.begin(), cp437.unicode.end(),
                              [](auto& u) { return u.points == std::vector<char32_t>{0xC0}; });
  ASSERT_NE(a, cp437.unicode.end());
  EXPECT_EQ(cp437.Glyph(static_cast<int>(a - cp437.unicode.begin()))[0], 0xC0);

  CodePage latin1;
  ASSERT_FALSE(LoadCodePage("ISO-8859-1", latin1));
  ReadOptions options;
  options.codePage = &latin1;
  Font chosen;
  ASSERT_FALSE(DecodeFont(AsBytes(source), FontFormat::kBdf, chosen, options));
  EXPECT_EQ(chosen.glyphCount, 256);
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(chosen.Glyph(c)[0], c);
  for (int c = 0xA0; c < 0x100; ++c) EXPECT_EQ(chosen.Glyph(c)[0], c);
}

TEST(Yaff, ReadsPlainFilesByCodeUnicodeAndCharacterLabels) {
  const std::string yaff =
      "# a comment\n"
      "name: Test\n"
      "notice:\n    a property's value\n    on two lines\n"
      "cell-size: 8x2\n\n"
      "0x41:\n    @......@\n    .@@@@@@.\n\n"
      "u+2500:\n'B':\n    @@@@@@@@\n    ........\n    right-bearing: 0\n\n"
      "u+0042:\n    ......@@\n    ........\n\n"
      "66:\n    .@......\n    ........\n\n"  // the code label wins over 'B'
      "0x20:\n    -\n";
  const Font font = Decode(yaff, FontFormat::kYaff);
  ASSERT_EQ(font.height, 2);
  EXPECT_EQ(font.Glyph(0x41)[0], 0x81);
  EXPECT_EQ(font.Glyph(0x41)[1], 0x7E);
  EXPECT_EQ(font.Glyph(0xC4)[0], 0xFF);
  EXPECT_EQ(font.Glyph(0x42)[0], 0x40);
  EXPECT_EQ(font.Glyph(0x20)[0], 0x00);
  EXPECT_EQ(std::count(font.blankCodes.begin(), font.blankCodes.end(), 0x20), 0);
  EXPECT_EQ(std::count(font.blankCodes.begin(), font.blankCodes.end(), 0x43), 1);

  Font refused;
  EXPECT_NE(
      DecodeFont(AsBytes("0x41:\n    @@\n0x42:\n    @@\n    @@\n"), FontFormat::kYaff, refused)
          .what.find("one cell height"),
      std::string::npos);
  EXPECT_TRUE(DecodeFont(AsBytes("name: empty\n"), FontFormat::kYaff, refused));
}

}  // namespace
}  // namespace kf::fonts
