// BDF, X11's text format for bitmap fonts. Glyphs are taken by ENCODING 0 to 255 into the
// font's cell (FONT_ASCENT + FONT_DESCENT rows high, or the bounding box's height, and as wide
// as the bounding box). Saving rewrites only the characters whose glyphs were edited, as whole
// cells; every other line of the file stays as it was.
#include <charconv>
#include <optional>
#include <cstdio>
#include <string>
#include <string_view>

#include "draw/font_formats.h"
#include "draw/transforms.h"

namespace kf {
namespace {

using Lines = std::vector<std::string_view>;

Lines SplitLines(std::string_view text) {
  Lines lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

bool Number(std::string_view word, int& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

struct BdfChar {
  std::size_t startLine = 0, endLine = 0;  // STARTCHAR and ENDCHAR
  std::size_t bbxLine = 0, bitmapLine = 0;
  int encoding = -1;
  int w = 0, h = 0, x = 0, y = 0;
};

struct BdfLayout {
  int boxWidth = 0, boxHeight = 0, boxX = 0, boxY = 0;
  int ascent = 0, descent = 0;
  bool haveAscent = false, haveDescent = false;
  std::size_t charsLine = 0, endFontLine = 0;
  int charsCount = 0;
  std::vector<BdfChar> chars;

  int CellHeight() const {
    return haveAscent && haveDescent ? ascent + descent : boxHeight;
  }
  int CellAscent() const { return haveAscent ? ascent : boxHeight + boxY; }
};

bool Damaged(std::size_t line, std::string& error) {
  error = "the BDF file is damaged at line " + std::to_string(line + 1);
  return false;
}

bool ReadCharLines(const Lines& lines, std::size_t& at, BdfChar& ch, std::string& error) {
  ch.startLine = at;
  for (++at; at < lines.size(); ++at) {
    const std::vector<std::string_view> words = Words(lines[at]);
    if (words.empty()) continue;
    if (words[0] == "ENCODING") {
      if (words.size() < 2 || !Number(words[1], ch.encoding)) return Damaged(at, error);
    } else if (words[0] == "BBX") {
      if (words.size() < 5 || !Number(words[1], ch.w) || !Number(words[2], ch.h) ||
          !Number(words[3], ch.x) || !Number(words[4], ch.y) || ch.w < 0 || ch.h < 0)
        return Damaged(at, error);
      ch.bbxLine = at;
    } else if (words[0] == "BITMAP") {
      ch.bitmapLine = at;
    } else if (words[0] == "ENDCHAR") {
      ch.endLine = at;
      if (ch.bitmapLine == 0 || ch.bbxLine == 0 ||
          ch.endLine - ch.bitmapLine - 1 < static_cast<std::size_t>(ch.h))
        return Damaged(at, error);
      return true;
    }
  }
  return Damaged(ch.startLine, error);
}

bool ReadLayout(const Lines& lines, BdfLayout& layout, std::string& error) {
  bool haveBox = false;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::vector<std::string_view> words = Words(lines[at]);
    if (words.empty()) continue;
    const std::string_view key = words[0];
    if (key == "FONTBOUNDINGBOX") {
      if (words.size() < 5 || !Number(words[1], layout.boxWidth) ||
          !Number(words[2], layout.boxHeight) || !Number(words[3], layout.boxX) ||
          !Number(words[4], layout.boxY))
        return Damaged(at, error);
      haveBox = true;
    } else if (key == "FONT_ASCENT" && words.size() >= 2) {
      layout.haveAscent = Number(words[1], layout.ascent);
    } else if (key == "FONT_DESCENT" && words.size() >= 2) {
      layout.haveDescent = Number(words[1], layout.descent);
    } else if (key == "CHARS") {
      if (words.size() < 2 || !Number(words[1], layout.charsCount)) return Damaged(at, error);
      layout.charsLine = at;
    } else if (key == "STARTCHAR") {
      BdfChar ch;
      if (!ReadCharLines(lines, at, ch, error)) return false;
      layout.chars.push_back(ch);
    } else if (key == "ENDFONT") {
      layout.endFontLine = at;
      break;
    }
  }
  if (!haveBox || layout.charsLine == 0 || layout.endFontLine == 0) {
    error = "the BDF file lacks its FONTBOUNDINGBOX, CHARS or ENDFONT";
    return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The character's bitmap placed in the cell; pixels outside the cell are cut off.
Glyph CellGlyph(const Lines& lines, const BdfChar& ch, const BdfLayout& layout,
                GlyphShape shape) {
  Glyph glyph{};
  const int top = layout.CellAscent() - (ch.y + ch.h);
  const int left = ch.x - layout.boxX;
  for (int row = 0; row < ch.h; ++row) {
    const int cellRow = top + row;
    if (cellRow < 0 || cellRow >= shape.height) continue;
    const std::string_view hex = lines[ch.bitmapLine + 1 + row];
    for (int col = 0; col < ch.w; ++col) {
      const std::size_t digit = static_cast<std::size_t>(col / 4);
      if (digit >= hex.size()) break;
      const int nibble = HexDigit(hex[digit]);
      if (nibble < 0 || !(nibble & (8 >> (col % 4)))) continue;
      const int cellCol = left + col;
      if (cellCol >= 0 && cellCol < shape.width) glyph[cellRow] |= ColumnBit(cellCol + 1);
    }
  }
  return glyph;
}

std::string HexRow(std::uint8_t row) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", row);
  return text;
}

// A character as a whole cell: BBX the cell, one row of hex for each pixel row.
void AppendCellBitmap(std::string& out, const Glyph& glyph, const BdfLayout& layout,
                      GlyphShape shape) {
  const int descent = shape.height - layout.CellAscent();
  out += "BBX " + std::to_string(shape.width) + " " + std::to_string(shape.height) + " " +
         std::to_string(layout.boxX) + " " + std::to_string(-descent) + "\n";
  out += "BITMAP\n";
  for (int row = 0; row < shape.height; ++row) out += HexRow(glyph[row]) + "\n";
}

void AppendNewChar(std::string& out, int code, const Glyph& glyph, const BdfLayout& layout,
                   GlyphShape shape) {
  constexpr int kScalableWidthPerPixel = 1000;  // SWIDTH at 72 dpi, one unit a point
  out += "STARTCHAR C" + std::to_string(code) + "\nENCODING " + std::to_string(code) + "\n";
  out += "SWIDTH " + std::to_string(kScalableWidthPerPixel * shape.width / shape.height) + " 0\n";
  out += "DWIDTH " + std::to_string(shape.width) + " 0\n";
  AppendCellBitmap(out, glyph, layout, shape);
  out += "ENDCHAR\n";
}

}  // namespace

bool ReadBdfFont(const std::vector<std::uint8_t>& data, GlyphFont& font, std::string& error) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  const Lines lines = SplitLines(text);
  BdfLayout layout;
  if (!ReadLayout(lines, layout, error)) return false;
  const GlyphShape shape{layout.CellHeight(), layout.boxWidth};
  if (shape.height < 1 || shape.height > kDrawMaxHeight) {
    error = "its glyphs are " + std::to_string(shape.height) + " rows high; kfdraw edits 1 to 16";
    return false;
  }
  if (shape.width < 1 || shape.width > kDrawMaxWidth) {
    error = "its glyphs are " + std::to_string(shape.width) + " pixels wide; kfdraw edits 1 to 8";
    return false;
  }
  font = GlyphFont{};
  font.shape = shape;
  std::vector<bool> seen(kDrawGlyphCount, false);
  for (const BdfChar& ch : layout.chars) {
    if (ch.encoding < 0 || ch.encoding >= kDrawGlyphCount || seen[ch.encoding]) continue;
    seen[ch.encoding] = true;
    font.glyphs[ch.encoding] = CellGlyph(lines, ch, layout, shape);
  }
  return true;
}

bool PatchBdfFont(const GlyphFont& font, const FontOrigin& origin, std::vector<std::uint8_t>& out,
                  std::string& error) {
  const std::string_view text(reinterpret_cast<const char*>(origin.data.data()),
                              origin.data.size());
  const Lines lines = SplitLines(text);
  BdfLayout layout;
  if (!ReadLayout(lines, layout, error)) return false;
  std::vector<const BdfChar*> byCode(kDrawGlyphCount, nullptr);
  for (const BdfChar& ch : layout.chars)
    if (ch.encoding >= 0 && ch.encoding < kDrawGlyphCount && byCode[ch.encoding] == nullptr)
      byCode[ch.encoding] = &ch;
  auto changed = [&](int code) { return font.glyphs[code] != origin.asRead.glyphs[code]; };
  // New lines end as the file's own do.
  const std::string lineEnd = !lines.empty() && lines[0].ends_with('\r') ? "\r\n" : "\n";
  auto withEnds = [&](const std::string& block) {
    std::string ended;
    for (char c : block) ended += c == '\n' ? lineEnd : std::string(1, c);
    return ended;
  };

  std::string added;
  int addedCount = 0;
  for (int code = 0; code < kDrawGlyphCount; ++code)
    if (byCode[code] == nullptr && changed(code)) {
      AppendNewChar(added, code, font.glyphs[code], layout, font.shape);
      ++addedCount;
    }
  // What replaces a line; an empty optional keeps it, an empty text drops it.
  std::vector<std::optional<std::string>> replaced(lines.size());
  if (addedCount > 0)
    replaced[layout.charsLine] = "CHARS " + std::to_string(layout.charsCount + addedCount) + "\n";
  for (const BdfChar& ch : layout.chars) {
    if (ch.encoding < 0 || ch.encoding >= kDrawGlyphCount || byCode[ch.encoding] != &ch ||
        !changed(ch.encoding))
      continue;
    std::string bitmap;
    AppendCellBitmap(bitmap, font.glyphs[ch.encoding], layout, font.shape);
    const std::size_t bbxEnd = bitmap.find('\n') + 1;
    replaced[ch.bbxLine] = bitmap.substr(0, bbxEnd);
    replaced[ch.bitmapLine] = bitmap.substr(bbxEnd);
    for (std::size_t row = ch.bitmapLine + 1; row < ch.endLine; ++row) replaced[row] = "";
  }
  if (addedCount > 0) replaced[layout.endFontLine] = added + "ENDFONT\n";

  std::string result;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const bool last = at + 1 == lines.size();
    if (replaced[at]) {
      result += withEnds(*replaced[at]);
      if (last) result.resize(result.size() - lineEnd.size());
      continue;
    }
    result += lines[at];
    if (!last) result += '\n';
  }
  out.assign(result.begin(), result.end());
  return true;
}

std::vector<std::uint8_t> WriteNewBdfFont(const GlyphFont& font) {
  const GlyphShape shape = font.shape;
  const int descent = shape.height / 4;
  const int ascent = shape.height - descent;
  std::string out = "STARTFONT 2.1\n";
  out += "FONT -kfdraw-fixed-medium-r-normal--" + std::to_string(shape.height) + "-" +
         std::to_string(shape.height * 10) + "-75-75-c-" + std::to_string(shape.width * 10) +
         "-ibm-cp437\n";
  out += "SIZE " + std::to_string(shape.height) + " 75 75\n";
  out += "FONTBOUNDINGBOX " + std::to_string(shape.width) + " " + std::to_string(shape.height) +
         " 0 " + std::to_string(-descent) + "\n";
  out += "STARTPROPERTIES 8\n";
  out += "FONT_ASCENT " + std::to_string(ascent) + "\n";
  out += "FONT_DESCENT " + std::to_string(descent) + "\n";
  out += "PIXEL_SIZE " + std::to_string(shape.height) + "\n";
  out += "POINT_SIZE " + std::to_string(shape.height * 10) + "\n";
  out += "AVERAGE_WIDTH " + std::to_string(shape.width * 10) + "\n";
  out += "SPACING \"C\"\n";
  out += "CHARSET_REGISTRY \"IBM\"\n";
  out += "CHARSET_ENCODING \"CP437\"\n";
  out += "ENDPROPERTIES\n";
  out += "CHARS " + std::to_string(kDrawGlyphCount) + "\n";
  BdfLayout layout;
  layout.boxX = 0;
  layout.ascent = ascent;
  layout.haveAscent = true;
  for (int code = 0; code < kDrawGlyphCount; ++code)
    AppendNewChar(out, code, font.glyphs[code], layout, shape);
  out += "ENDFONT\n";
  return {out.begin(), out.end()};
}

}  // namespace kf
