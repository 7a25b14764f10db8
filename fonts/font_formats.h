// Fonts in the formats people already have (raw font files, PSF, BDF, PCF, PNG sheets, yaff),
// read into one model and written back out.
//
// A `Font` holds 256 or 512 glyphs, 1-8 pixels wide (`width`), at the height the source has
// (1-32 rows are read; kfont's cell is 16, so callers refuse taller ones with `CheckFitsCell`).
// Rows are one byte each, bit 7 the leftmost pixel. Each glyph carries the Unicode characters
// its source gives it (`unicode`), which every writer writes again. Besides the glyphs it
// keeps what a save in the source format needs to leave untouched: a PSF's header and Unicode
// table byte for byte, a BDF's whole text and where each character block lies in it.
// `EncodeLikeSource` writes a font back that way; `EncodeFont` writes a new file of a format
// at the font's own width and height (the raw file is the one exception: callers put it in the
// 16-row cell with `ToCharSet`).
//
// Which 256 characters of a larger font come to codes 0-255 is chosen as the font is read
// (`ReadOptions::codePage`, code page 437 by default); kfdraw and kfconvert's `--codepage`
// load the code page with `LoadCodePage` first, so an unknown name is refused before any file
// is read.
//
// Every decoder bounds-checks and allocates no more than the input justifies. Failures come
// back as a `FontError` whose text says what is wrong (without the file name; callers add it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fonts/char_set.h"
#include "platform/common/text_screen.h"

namespace kf::fonts {

using kf::kGlyphWidth;
inline constexpr int kMaxReadRows = 32;
inline constexpr int kDualGlyphs = 512;

using kf::CharSet;

enum class FontFormat { kRaw, kPsf, kPsf2, kBdf, kPcf, kPng, kYaff };

// -1 for every code: where a font was not read from a source that had them.
constexpr std::array<std::int32_t, kGlyphCount> NoSourceEncodings() {
  std::array<std::int32_t, kGlyphCount> none{};
  for (auto& encoding : none) encoding = -1;
  return none;
}

// What one glyph stands for: the Unicode characters a source gives it (a PSF table's entries,
// a BDF or PCF encoding in a Unicode registry, yaff's u+ labels), the first its main one, and
// the character sequences a PSF table gives it. Empty where the source says nothing.
struct GlyphUnicode {
  std::vector<char32_t> points;
  std::vector<std::u32string> sequences;
  bool operator==(const GlyphUnicode&) const = default;
};

struct Font {
  int glyphCount = kGlyphCount;  // 256 or 512
  int height = kBytesPerGlyph;   // rows per glyph, 1-32
  int width = kGlyphWidth;       // pixels per row as the source gives it, 1-8
  // glyphCount * height bytes: row r of glyph g at g * height + r.
  std::vector<std::uint8_t> rows;
  FontFormat source = FontFormat::kRaw;

  // PSF: the header and everything after the glyphs (the Unicode table), as read.
  std::vector<std::uint8_t> psfHeader;
  std::vector<std::uint8_t> psfTrailer;

  // BDF, PCF, yaff: the whole text as read (BDF and yaff), the Unicode point or code each of
  // the 256 codes was taken from (-1 where the font lacks it), and the codes left blank because
  // the font lacks them or their glyph does not fit 8 pixels.
  std::string sourceText;
  std::array<std::int32_t, kGlyphCount> sourceEncoding = NoSourceEncodings();
  bool unicodeEncoded = true;  // the source's encodings are Unicode points, not codes
  int ascent = 12;  // rows above the baseline (FONT_ASCENT); writers take 3/4 of the rows when
                    // it lies outside them
  std::vector<int> blankCodes;

  // glyphCount entries, or none at all where the source says nothing of any glyph (a raw file,
  // a PNG sheet): writers then label the glyphs in code page 437's order. Writers give each
  // glyph these characters: a PSF's table, a BDF character block for each point, yaff labels.
  std::vector<GlyphUnicode> unicode;

  // BDF read with its source kept: where each character block lies in `sourceText`, and the
  // glyph it was read into (-1: not taken), so a save rewrites exactly the blocks read. A
  // caller that edits the header of `sourceText` moves the blocks by what it added.
  struct BdfBlock {
    std::size_t start = 0;
    std::size_t end = 0;
    int glyph = -1;
  };
  std::vector<BdfBlock> bdfBlocks;

  // The glyph rows as read, so a save can tell which glyphs were edited.
  std::vector<std::uint8_t> rowsAsRead;

  std::uint8_t* Glyph(int g) { return rows.data() + static_cast<std::size_t>(g) * height; }
  const std::uint8_t* Glyph(int g) const {
    return rows.data() + static_cast<std::size_t>(g) * height;
  }
};

struct FontError {
  bool failed = false;
  std::string what;  // e.g. "PSF2 header claims 2147483648 glyphs, more than the file holds"
  explicit operator bool() const { return failed; }
};

// Whether `name` ends with `ending` (written in lower case), in either case: ".PSF" is ".psf".
bool NameEndsWith(const std::string& name, const std::string& ending);
// The format a file name's ending selects (".psf", ".psfu", ".psf.gz", ".bdf", ".pcf.gz",
// ".png", ".yaff"; anything else is raw). `*gzip` is set for a name ending in ".gz".
FontFormat FormatForName(const std::string& name, bool* gzip = nullptr);
// "raw", "psf", "psf2", "bdf", "pcf", "png", "yaff"; false for any other word.
bool ParseFormatName(const std::string& word, FontFormat& format);
const char* FormatName(FontFormat format);

// The 256 characters of a code page, one per code, as glibc's iconv maps it. The control codes
// (00h-1Fh, 7Fh) take code page 437's pictures, as a console font draws them.
struct CodePage {
  std::string name;
  std::array<char32_t, kGlyphCount> points{};
  std::array<bool, kGlyphCount> defined{};  // false where the code page has no character
};
// Code page 437 as fonts label it; what a Unicode font is read in when no code page is chosen.
const CodePage& Cp437Page();
// The code page iconv knows as `name` ("CP850", "ISO-8859-2", "KOI8-R" ...); fails for a name
// iconv does not know, so callers can refuse it before reading anything.
FontError LoadCodePage(const std::string& name, CodePage& page);

// How a file is read. Without a code page a font is read in its own order: a PSF's glyphs as
// they stand, a yaff's code labels, and a font known only by Unicode (BDF, PCF, yaff u+
// labels) at code page 437's codes, with the characters that code page lacks after them as
// glyphs 256-511 when the whole font fits 512 glyphs. With one, codes 0-255 take that code
// page's characters from any font that says what its glyphs are (BDF, PCF, a PSF with a table,
// yaff), each glyph labelled with its code page character alone, and nothing else is kept;
// a raw file or a PNG sheet is taken to be in that code page. Characters the font lacks stay
// blank and are listed in `Font::blankCodes`.
struct ReadOptions {
  const CodePage* codePage = nullptr;
  // Keep the source text a save like the source needs (BDF, yaff); off, a large BDF is read
  // with no more memory than the characters taken.
  bool keepSource = true;
};

// Decodes a whole file's bytes (already un-gzipped) as `format`.
FontError DecodeFont(std::span<const std::uint8_t> bytes, FontFormat format, Font& font,
                     const ReadOptions& options = {});
// Reads `path` (un-gzipping a gzip file of one member or several, whatever its name) and
// decodes it; a BDF is read in pieces, never whole.
FontError ReadFontFile(const std::string& path, FontFormat format, Font& font,
                       const ReadOptions& options = {});
// Puts the characters of `page` at codes 0-255 of a PSF, yaff, raw or PNG font already read,
// as DecodeFont does with ReadOptions::codePage. A BDF or PCF keeps only what its read took:
// pass the code page in ReadOptions for those.
void SelectCodePage(Font& font, const CodePage& page);

// The larger files and gzip streams are refused: no font comes near.
inline constexpr std::size_t kMaxFontFileBytes = std::size_t{64} << 20;
// The whole of `path`; `*missing` is set when there is no such file.
FontError ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                        bool* missing = nullptr);

// gzip through zlib. `header`, when given, takes the member's header as read; Gzip writes a
// non-empty `header` in place of zlib's own, so a file saved again keeps its name and time.
bool IsGzip(std::span<const std::uint8_t> bytes);
FontError Gunzip(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out,
                 std::vector<std::uint8_t>* header = nullptr);
FontError Gzip(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out,
               std::span<const std::uint8_t> header = {});

// Refuses a font kfont's 8 x 16 cell cannot hold, with a message that says so.
FontError CheckFitsCell(const Font& font);
// Glyphs 256 * half ... of `font`, centred in the 16-row cell ((16 - h) / 2 blank rows above).
CharSet ToCharSet(const Font& font, int half = 0);
// A 256-glyph, 16-row font holding `set`.
Font FromCharSet(const CharSet& set);
// A 512-glyph, 16-row font: `lower` as glyphs 0-255, `upper` as 256-511.
Font DualFont(const CharSet& lower, const CharSet& upper);

// A new file of `format` in kfont's layout: PSF1 and PSF2 with a code page 437 Unicode table
// on glyphs 0-255, BDF with each code at its Unicode point, and so on. PCF is read only.
FontError EncodeFont(const Font& font, FontFormat format, std::vector<std::uint8_t>& out);
// The font in its source format with everything but the glyphs kept as read: a PSF's header
// and table byte for byte, a BDF's properties and other characters verbatim.
FontError EncodeLikeSource(const Font& font, std::vector<std::uint8_t>& out);

}  // namespace kf::fonts
