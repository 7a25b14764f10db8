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

// How a glyph was labelled; a code label wins over a Unicode or character label.
enum class LabelKind { kNone, kUnicode, kCode };

struct PendingGlyph {
  std::vector<int> codes;    // from code labels
  std::vector<int> byPoint;  // from Unicode and character labels, through code page 437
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

void AddLabel(const std::string& label, PendingGlyph& glyph) {
  std::string lower = label;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::optional<long> code;
  std::optional<std::uint32_t> point;
  if (lower.rfind("u+", 0) == 0) {
    if (const auto value = ParseNumber(lower, 16, 2)) point = static_cast<std::uint32_t>(*value);
  } else if (label.size() >= 3 && label.front() == '\'' && label.back() == '\'') {
    point = SingleUtf8(label.substr(1, label.size() - 2));
  } else if (lower.rfind("0x", 0) == 0) {
    code = ParseNumber(lower, 16, 2);
  } else if (lower.rfind("0o", 0) == 0) {
    code = ParseNumber(lower, 8, 2);
  } else if (!lower.empty() && std::isdigit(static_cast<unsigned char>(lower[0]))) {
    code = ParseNumber(lower, 10, 0);
  }
  if (code && *code < kGlyphCount) glyph.codes.push_back(static_cast<int>(*code));
  if (point) {
    if (const auto mapped = Cp437CodeForFontLabel(*point)) glyph.byPoint.push_back(*mapped);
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

  std::vector<std::uint8_t> TakeRows() { return std::move(pending_); }

  FontError Finish() {
    if (FontError error = CloseGlyph()) return error;
    if (height_ == 0) return Fail("it has no glyphs for codes 0-255");
    font_.blankCodes.clear();
    for (int c = 0; c < kGlyphCount; ++c)
      if (found_[c] == LabelKind::kNone || tooWide_[c]) font_.blankCodes.push_back(c);
    if (font_.blankCodes.size() == kGlyphCount)
      return Fail("none of its characters fits: they are all wider than 8 pixels");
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
    if (!glyph.open || (glyph.codes.empty() && glyph.byPoint.empty())) return {};
    const int rows = glyph.empty ? 0 : static_cast<int>(glyph.rows.size());
    const std::size_t width = glyph.rows.empty() ? 0 : glyph.rows[0].size();
    for (const std::string& row : glyph.rows)
      if (row.size() != width) return Fail("a glyph's rows are of different lengths");
    if (!glyph.empty) {
      if (rows == 0) return {};
      if (height_ == 0) Start(rows);
      if (rows != height_)
        return Fail("glyphs of " + std::to_string(height_) + " and " + std::to_string(rows) +
                    " rows; only fonts of one cell height are read");
    }
    const LabelKind kind = glyph.codes.empty() ? LabelKind::kUnicode : LabelKind::kCode;
    const std::vector<int>& codes = glyph.codes.empty() ? glyph.byPoint : glyph.codes;
    for (const int c : codes) Store(c, kind, glyph, width);
    return {};
  }

  void Start(int rows) {
    height_ = rows;
    Font fresh = BlankFont(kGlyphCount, rows, FontFormat::kYaff);
    pending_.swap(fresh.rows);
    font_.height = rows;
    font_.ascent = fresh.ascent;
  }

  void Store(int code, LabelKind kind, const PendingGlyph& glyph, std::size_t width) {
    if (found_[code] == LabelKind::kCode && kind != LabelKind::kCode) return;
    found_[code] = kind;
    tooWide_[code] = width > static_cast<std::size_t>(kGlyphWidth);
    if (!tooWide_[code]) font_.width = std::max(font_.width, static_cast<int>(width));
    font_.sourceEncoding[code] =
        kind == LabelKind::kCode ? code : static_cast<std::int32_t>(Cp437FontLabel(code));
    // An empty glyph ('-') before any height is known stays blank once the rows are made.
    if (height_ != 0) Copy(code, tooWide_[code] ? std::vector<std::string>{} : glyph.rows);
  }

  void Copy(int code, const std::vector<std::string>& rows) {
    std::uint8_t* target = pending_.data() + static_cast<std::size_t>(code) * height_;
    std::fill_n(target, height_, 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::uint8_t bits = 0;
      for (std::size_t x = 0; x < rows[r].size(); ++x)
        if (rows[r][x] == kInkPixel) bits |= static_cast<std::uint8_t>(0x80 >> x);
      target[r] = bits;
    }
  }

  Font& font_;
  PendingGlyph glyph_;
  int height_ = 0;
  std::vector<std::uint8_t> pending_;
  std::array<LabelKind, kGlyphCount> found_{};  // all kNone
  std::array<bool, kGlyphCount> tooWide_{};
};

}  // namespace

FontError DecodeYaff(Bytes bytes, Font& font) {
  Font result = BlankFont(kGlyphCount, 1, FontFormat::kYaff);
  result.width = 1;  // widened to the widest glyph that fits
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
  if (FontError error = reader.Finish()) return error;
  result.rows = reader.TakeRows();
  result.sourceText.assign(bytes.begin(), bytes.end());
  font = std::move(result);
  return {};
}

FontError EncodeYaff(const Font& font, std::vector<std::uint8_t>& out) {
  std::ostringstream text;
  text << "# A kfont character set, written by kfconvert.\n"
       << "name: kfconvert\n"
       << "spacing: character-cell\n"
       << "cell-size: " << font.width << 'x' << font.height << '\n'
       << "encoding: cp437\n";
  char label[16];
  for (int g = 0; g < font.glyphCount; ++g) {
    std::snprintf(label, sizeof label, "0x%02x:", g);
    text << '\n' << label << '\n';
    for (int r = 0; r < font.height; ++r) {
      text << kIndent;
      for (int x = 0; x < font.width; ++x)
        text << ((font.Glyph(g)[r] & (0x80 >> x)) != 0 ? kInkPixel : kPaperPixel);
      text << '\n';
    }
  }
  const std::string bytes = text.str();
  out.assign(bytes.begin(), bytes.end());
  return {};
}

}  // namespace kf::fonts
