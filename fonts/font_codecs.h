// The per-format readers and writers behind font_formats.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fonts/font_formats.h"
#include "platform/common/cp437.h"

namespace kf::fonts {

using Bytes = std::span<const std::uint8_t>;

FontError Fail(std::string what);
// Glyphs the 8 x 16 cell cannot hold, refused in the same words by every reader.
FontError TooWide(std::uint64_t pixels);
FontError TooTall(std::uint64_t rows);
// Rows above the baseline where a font gives none that fits: three quarters of its rows.
inline int DefaultAscent(int rows) { return rows - rows / 4; }
// The font's ascent, or the default where it has none that fits its rows.
inline int AscentOf(const Font& font) {
  return font.ascent >= 0 && font.ascent <= font.height ? font.ascent : DefaultAscent(font.height);
}
// Where glyphs 256-511 of a font that names no characters are labelled: the Linux console's
// direct-to-font range, U+F100 on.
inline constexpr char32_t kDirectToFontUpper = 0xF100;
// A little-endian 32-bit number at `at` (the caller has checked the bytes are there).
inline std::uint32_t Le32(Bytes bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
         std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}
// Fails unless the rows are glyphCount x height bytes.
FontError CheckRowsMatch(const Font& font);
// A blank font of `count` glyphs of `height` rows.
Font BlankFont(int count, int height, FontFormat source);

// A glyph as its source gives it, before it has a code: the characters it stands for, or the
// code the source gives it (-1: none).
struct Candidate {
  GlyphUnicode unicode;
  int code = -1;
};
// Which candidate each glyph of the arranged font shows (-1: blank), the characters each
// glyph is labelled with, and the character each was found by (-1: by its code, or blank).
struct Arrangement {
  std::vector<int> candidateOf;
  std::vector<GlyphUnicode> unicode;
  std::vector<std::int32_t> foundBy;
  std::vector<int> blankCodes;
};
// Puts candidates at codes as ReadOptions describes. `leftovers`: the whole source is in
// `candidates` and may fill glyphs 256-511.
Arrangement Arrange(const std::vector<Candidate>& candidates, const CodePage* chosen,
                    bool leftovers);
// Whether the source said what any of the candidates is.
bool AnyUnicode(const std::vector<Candidate>& candidates);

// What every read ends with: the chosen code page, and the rows as read.
void FinishReading(FontFormat format, const ReadOptions& options, Font& font);

FontError DecodeRaw(Bytes bytes, Font& font);
FontError DecodePsf(Bytes bytes, Font& font);
FontError DecodePcf(Bytes bytes, const ReadOptions& options, Font& font);
// A BDF fed in pieces: only the header and the character blocks taken are kept.
class BdfReader {
 public:
  explicit BdfReader(const ReadOptions& options);
  ~BdfReader();
  BdfReader(const BdfReader&) = delete;
  BdfReader& operator=(const BdfReader&) = delete;
  FontError Feed(Bytes piece);
  FontError Finish(Font& font);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
FontError DecodeBdf(Bytes bytes, const ReadOptions& options, Font& font);
FontError DecodePng(Bytes bytes, Font& font);
FontError DecodeYaff(Bytes bytes, const ReadOptions& options, Font& font);

FontError EncodeRaw(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodePsf1(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodePsf2(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodePsfLikeSource(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodeBdf(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodeBdfLikeSource(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodePng(const Font& font, std::vector<std::uint8_t>& out);
FontError EncodeYaff(const Font& font, std::vector<std::uint8_t>& out);

}  // namespace kf::fonts
