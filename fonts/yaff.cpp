// yaff, the plain-text bitmap font format: `key: value` properties, then per glyph one or
// more labels ending in a colon at the start of a line (0x41: a code, u+0041: a Unicode
// point, 'A': a character) and its rows indented, '.' paper and '@' ink ('-' alone: empty).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <sstream>

#include "fonts/font_codecs.h"

namespace kf::fonts {
namespace {

constexpr char kPaperPixel = '.';
constexpr char kInkPixel = '@';
constexpr const char* kIndent = "    ";

struct PendingGlyph {
  std::vector<int> codes;  // from code labels
  GlyphUnicode unicode;    // from Unicode and character labels
  std::vector<std::string> rows;
  bool empty = false;  // written as '-'
  bool open = false;   // labels seen
};

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<long> ParseNumber(const std::string& text, int base, std::size_t skip) {
  if (text.size() <= skip) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str() + skip, &end, base);
  if (*end != '\0' || value < 0) return std::nullopt;
  return value;
}

// The first character of a UTF-8 text, or nullopt when it is not exactly one character.
std::optional<std::uint32_t> SingleUtf8(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  std::uint32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if (next >> 6 != 2) return std::nullopt;
    point = point << 6 | (next & 0x3F);
  }
  return point;
}

// A Unicode label's characters: u+0041, or a sequence such as u+0065, u+0301.
std::optional<std::u32string> UnicodeLabel(const std::string& lower) {
  std::u32string points;
  std::size_t at = 0;
  while (at < lower.size()) {
    std::size_t end = lower.find(',', at);
    if (end == std::string::npos) end = lower.size();
    const std::string part = Trim(lower.substr(at, end - at));
    if (part.rfind("u+", 0) != 0) return std::nullopt;
    const auto value = ParseNumber(part, 16, 2);
    if (!value || *value > 0x10FFFF) return std::nullopt;
    points.push_back(static_cast<char32_t>(*value));
    at = end + 1;
  }
  if (points.empty()) return std::nullopt;
  return points;
}

void AddLabel(const std::string& label, PendingGlyph& glyph) {
  std::string lower = label;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::optional<long> code;
  std::optional<std::u32string> points;
  if (lower.rfind("u+", 0) == 0) {
    points = UnicodeLabel(lower);
  } else if (label.size() >= 3 && label.front() == '\'' && label.back() == '\'') {
    if (const auto point = SingleUtf8(label.substr(1, label.size() - 2)))
      points = std::u32string(1, *point);
  } else if (lower.rfind("0x", 0) == 0) {
    code = ParseNumber(lower, 16, 2);
  } else if (lower.rfind("0o", 0) == 0) {
    code = ParseNumber(lower, 8, 2);
  } else if (!lower.empty() && std::isdigit(static_cast<unsigned char>(lower[0]))) {
    code = ParseNumber(lower, 10, 0);
  }
  if (code && *code < kDualGlyphs) glyph.codes.push_back(static_cast<int>(*code));
  if (!points) return;
  if (points->size() == 1) {
    glyph.unicode.points.push_back(points->front());
  } else {
    glyph.unicode.sequences.push_back(*points);
  }
}

bool IsRow(const std::string& text) {
  return !text.empty() && text.find_first_not_of("@.") == std::string::npos;
}

class YaffReader {
 public:
  explicit YaffReader(Font& font) : font_(font) {}

  FontError Line(const std::string& raw) {
    if (raw.empty() || raw[0] == '#') return {};
    const bool indented = raw[0] == ' ' || raw[0] == '\t';
    const std::string text = Trim(raw);
    if (text.empty()) return {};
    if (!indented) return TopLevel(text);
    if (!glyph_.open) return {};  // a property's continued value
    if (text == "-" && glyph_.rows.empty()) {
      glyph_.empty = true;
    } else if (IsRow(text) && !glyph_.empty) {
      glyph_.rows.push_back(text);
      if (glyph_.rows.size() > static_cast<std::size_t>(kMaxReadRows))
        return Fail("a glyph has more than " + std::to_string(kMaxReadRows) + " rows");
    }
    return {};  // anything else indented is a glyph's own property
  }

  FontError Finish(const ReadOptions& options) {
    if (FontError error = CloseGlyph()) return error;
    if (height_ == 0) return Fail("it has no glyphs for codes 0-255");
    std::vector<Candidate> fitting;
    std::vector<std::size_t> glyphOf;
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      if (tooWide_[i]) continue;
      fitting.push_back(candidates_[i]);
      glyphOf.push_back(i);
    }
    const bool leftovers = options.codePage == nullptr && fitting.size() <= kDualGlyphs;
    const Arrangement arranged = Arrange(fitting, options.codePage, leftovers);
    Font result =
        BlankFont(static_cast<int>(arranged.candidateOf.size()), height_, FontFormat::kYaff);
    result.width = width_ > 0 ? std::min(width_, kGlyphWidth) : kGlyphWidth;
    for (int g = 0; g < result.glyphCount; ++g) {
      const int from = arranged.candidateOf[static_cast<std::size_t>(g)];
      if (from < 0) continue;
      Copy(rows_[glyphOf[static_cast<std::size_t>(from)]], result.Glyph(g));
      if (g < kGlyphCount)
        result.sourceEncoding[static_cast<std::size_t>(g)] =
            arranged.foundBy[static_cast<std::size_t>(g)] >= 0
                ? arranged.foundBy[static_cast<std::size_t>(g)]
                : fitting[static_cast<std::size_t>(from)].code;
    }
    if (arranged.blankCodes.size() == kGlyphCount)
      return Fail("none of its characters fits: they are all wider than 8 pixels");
    if (AnyUnicode(fitting) || options.codePage != nullptr) result.unicode = arranged.unicode;
    result.blankCodes = arranged.blankCodes;
    font_ = std::move(result);
    return {};
  }

 private:
  FontError TopLevel(const std::string& text) {
    if (text.back() != ':') {
      if (FontError error = CloseGlyph()) return error;
      return {};  // a property
    }
    if (glyph_.open && (!glyph_.rows.empty() || glyph_.empty))
      if (FontError error = CloseGlyph()) return error;
    glyph_.open = true;
    AddLabel(Trim(text.substr(0, text.size() - 1)), glyph_);
    return {};
  }

  FontError CloseGlyph() {
    PendingGlyph glyph = std::move(glyph_);
    glyph_ = PendingGlyph{};
    if (!glyph.open ||
        (glyph.codes.empty() && glyph.unicode.points.empty() && glyph.unicode.sequences.empty()))
      return {};
    const int rows = glyph.empty ? 0 : static_cast<int>(glyph.rows.size());
    const std::size_t width = glyph.rows.empty() ? 0 : glyph.rows[0].size();
    for (const std::string& row : glyph.rows)
      if (row.size() != width) return Fail("a glyph's rows are of different lengths");
    if (!glyph.empty) {
      if (rows == 0) return {};
      if (height_ == 0) height_ = rows;
      if (rows != height_)
        return Fail("glyphs of " + std::to_string(height_) + " and " + std::to_string(rows) +
                    " rows; only fonts of one cell height are read");
      width_ = std::max(width_, static_cast<int>(width));
    }
    // A glyph with several code labels stands at each of them.
    const std::size_t labels = std::max<std::size_t>(glyph.codes.size(), 1);
    for (std::size_t l = 0; l < labels; ++l) {
      Candidate candidate;
      candidate.unicode = glyph.unicode;
      candidate.code = glyph.codes.empty() ? -1 : glyph.codes[l];
      candidates_.push_back(candidate);
      rows_.push_back(glyph.rows);
      tooWide_.push_back(width > static_cast<std::size_t>(kGlyphWidth));
    }
    return {};
  }

  // An empty glyph ('-') has no rows and stays blank.
  void Copy(const std::vector<std::string>& rows, std::uint8_t* target) const {
    for (std::size_t r = 0; r < rows.size() && r < static_cast<std::size_t>(height_); ++r) {
      std::uint8_t bits = 0;
      for (std::size_t x = 0; x < rows[r].size() && x < kGlyphWidth; ++x)
        if (rows[r][x] == kInkPixel) bits |= static_cast<std::uint8_t>(0x80 >> x);
      target[r] = bits;
    }
  }

  Font& font_;
  PendingGlyph glyph_;
  int height_ = 0;
  int width_ = 0;
  std::vector<Candidate> candidates_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<bool> tooWide_;
};

}  // namespace

FontError DecodeYaff(Bytes bytes, const ReadOptions& options, Font& font) {
  Font result;
  YaffReader reader(result);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    const std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                           bytes.begin() + static_cast<std::ptrdiff_t>(end));
    if (FontError error = reader.Line(line)) return error;
    start = end + 1;
  }
  if (FontError error = reader.Finish(options)) return error;
  if (options.keepSource) result.sourceText.assign(bytes.begin(), bytes.end());
  font = std::move(result);
  return {};
}

namespace {

// A glyph's labels: its code, then its characters and sequences where the font gives them.
void AppendLabels(std::ostringstream& text, const Font& font, int glyph) {
  char label[32];
  std::snprintf(label, sizeof label, "0x%02x:", glyph);
  text << '\n' << label << '\n';
  if (font.unicode.empty()) return;
  const GlyphUnicode& unicode = font.unicode[static_cast<std::size_t>(glyph)];
  for (const char32_t point : unicode.points) {
    std::snprintf(label, sizeof label, "u+%04x:", static_cast<unsigned>(point));
    text << label << '\n';
  }
  for (const std::u32string& sequence : unicode.sequences) {
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      std::snprintf(label, sizeof label, i == 0 ? "u+%04x" : ", u+%04x",
                    static_cast<unsigned>(sequence[i]));
      text << label;
    }
    text << ":\n";
  }
}

}  // namespace

FontError EncodeYaff(const Font& font, std::vector<std::uint8_t>& out) {
  const int width = std::clamp(font.width, 1, kGlyphWidth);
  std::ostringstream text;
  text << "# A kfont character set, written by kfconvert.\n"
       << "name: kfconvert\n"
       << "spacing: character-cell\n"
       << "cell-size: " << width << 'x' << font.height << '\n';
  if (font.unicode.empty()) text << "encoding: cp437\n";
  for (int g = 0; g < font.glyphCount; ++g) {
    AppendLabels(text, font, g);
    for (int r = 0; r < font.height; ++r) {
      text << kIndent;
      for (int x = 0; x < width; ++x)
        text << ((font.Glyph(g)[r] & (0x80 >> x)) != 0 ? kInkPixel : kPaperPixel);
      text << '\n';
    }
  }
  const std::string bytes = text.str();
  out.assign(bytes.begin(), bytes.end());
  return {};
}

}  // namespace kf::fonts
