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
