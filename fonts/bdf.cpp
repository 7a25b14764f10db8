// BDF, read here line by line (kept: the header and the character blocks taken) and written
// either new in kfont's layout or as the text it was read from with only edited glyphs redone.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "fonts/font_codecs.h"

namespace kf::fonts {
namespace {

// Glyphs 256 + n of a 512-glyph font go where Linux's console puts them: U+F100 + n.
constexpr int kPixelsPerPoint72 = 10;  // decipoints per pixel at 72 dpi
constexpr int kResolution = 72;
constexpr long kMaxBoxSide = 1024;  // no bitmap font comes near; bounds what a box may claim
constexpr int kUnencoded = -1;
constexpr std::size_t kMaxLineBytes = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Plain loops: the standard find_first_not_of looks each character up in its set, which is
// most of the time a large font takes.
std::string_view Trimmed(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The first word of a line and the rest after it, both inside the line's own text.
struct Line {
  std::string_view keyword;
  std::string_view rest;
};

Line SplitLine(std::string_view text) {
  const std::string_view line = Trimmed(text);
  std::size_t space = 0;
  while (space < line.size() && line[space] != ' ' && line[space] != '\t') ++space;
  if (space == line.size()) return {line, {}};
  return {line.substr(0, space), Trimmed(line.substr(space))};
}

// Up to four numbers, as a BDF line has at most, without an allocation each line.
class NumberList {
 public:
  static constexpr std::size_t kMost = 4;
  void clear() { size_ = 0; }
  void push_back(long value) { values_[size_++] = value; }
  std::size_t size() const { return size_; }
  long operator[](std::size_t i) const { return values_[i]; }

 private:
  std::array<long, kMost> values_{};
  std::size_t size_ = 0;
};

// Whole numbers separated by blanks; false unless there are from `least` to `most` of them.
bool Numbers(std::string_view text, NumberList& values, std::size_t least, std::size_t most) {
  values.clear();
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    if (at == end) break;
    if (values.size() == most) return false;
    long value = 0;
    const auto [next, fault] = std::from_chars(at, end, value);
    if (fault != std::errc() || (next < end && *next != ' ' && *next != '\t')) return false;
    values.push_back(value);
    at = next;
  }
  return values.size() >= least;
}

std::string Unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return std::string(value.substr(1, value.size() - 2));
  return std::string(value);
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

FontError LineFault(long line, const std::string& what) {
  return Fail("line " + std::to_string(line) + ": " + what);
}

struct Box {
  long width = 0, height = 0, left = 0, bottom = 0;
};

// How the font's encodings name characters.
enum class Encodings { kUnicode, kThroughCodePage, kCodes };

// A run of character blocks with one bitmap: one glyph, its characters their encodings.
struct Group {
  Candidate candidate;
  std::string body;  // the first block's lines after ENCODING, to be decoded if taken
  long bodyLine = 0;
  std::string name;  // the first block's STARTCHAR name
  bool wanted = false;
};

// Whether `name` is `first` followed by a dot and a number.
bool IsCopyName(const std::string& name, const std::string& first) {
  return name.size() > first.size() + 1 && name.compare(0, first.size(), first) == 0 &&
         name[first.size()] == '.' &&
         name.find_first_not_of("0123456789", first.size() + 1) == std::string::npos;
}

}  // namespace

struct BdfReader::State {
  ReadOptions options;
  std::string sourceText;
  std::string partial;  // a line not yet ended
  long lineNumber = 0;
  bool started = false;
  bool inProperties = false;
  bool ended = false;

  // The header.
  std::optional<Box> fontBox;
  std::optional<long> fontAscent, fontDescent;
  std::string registry, encodingName, xlfd;
  Encodings encodings = Encodings::kCodes;
  CodePage registryPage;
  std::unordered_set<char32_t> wantedPoints;

  // The block being read.
  bool inChar = false;
  bool inBitmap = false;  // between BITMAP and ENDCHAR of a block with an ENCODING
  std::size_t blockStart = 0;
  long blockLine = 0;
  std::string charName;
  std::string body;
  long bodyLine = 0;
  std::optional<long> encoding;
  std::optional<Box> box;

  // The groups taken so far, the one still open, and how many there are in all.
  std::vector<Group> groups;
  std::optional<Group> open;
  std::size_t totalGroups = 0;
  std::size_t leftoversKept = 0;
  std::vector<Font::BdfBlock> blocks;
  std::vector<int> groupOfBlock;  // index into groups, or -1

  explicit State(const ReadOptions& o) : options(o) {}

  FontError Line(std::string_view raw, std::size_t offset);
  FontError HeaderLine(const kf::fonts::Line& line);
  FontError CharLine(const kf::fonts::Line& line, std::string_view raw);
  FontError CloseChar(std::size_t end);
  void CloseGroup();
  void ChooseEncodings();
  bool Wanted(const Candidate& candidate) const;
  bool MaySkip(long code) const;
  bool skipping = false;  // in a character block that will not be kept
  // Passes over the rest of a skipped block to its ENDCHAR line in one step.
  const char* SkipBlock(const char* at, const char* end) {
    // Its remaining keywords (SWIDTH, DWIDTH, BBX, BITMAP) and hex rows have no N: the first N
    // is ENDCHAR's, unless something else (a COMMENT) comes first, which goes line by line.
    const auto* n =
        static_cast<const char*>(std::memchr(at, 'N', static_cast<std::size_t>(end - at)));
    if (n == nullptr || n - at < 2 || n[-1] != 'E' || n[-2] != '\n') return at;
    const char* line = n - 1;
    lineNumber += std::count(at, line, '\n');
    return line;
  }
  // Takes a block's bitmap rows from `at` (a line's start) up to its ENDCHAR line in one step;
  // returns where that line starts, or where it stopped short of one.
  const char* SkipRows(const char* at, const char* end) {
    static constexpr std::string_view kEnd = "ENDCHAR";
    if (static_cast<std::size_t>(end - at) >= kEnd.size() &&
        std::string_view(at, kEnd.size()) == kEnd)
      return at;
    // No hex digit is an N, so the first N ends the rows: ENDCHAR's, at a line's start.
    const auto* n =
        static_cast<const char*>(std::memchr(at, 'N', static_cast<std::size_t>(end - at)));
    if (n == nullptr || n - at < 2 || n[-1] != 'E' || n[-2] != '\n') return at;  // line by line
    const char* line = n - 1;
    body.append(at, line);
    lineNumber += std::count(at, line, '\n');
    return line;
  }
  bool LeftoversAllowed() const {
    return options.codePage == nullptr && encodings != Encodings::kCodes &&
           totalGroups <= static_cast<std::size_t>(kDualGlyphs);
  }
  static constexpr int kOpenGroup = -2;  // a block of the group still open
  std::size_t firstOpenBlock = 0;
  std::size_t fed = 0;  // bytes fed before the current piece
  std::size_t partialStart = 0;
};

namespace {

FontError ParseBox(std::string_view text, long line, const char* keyword, Box& box) {
  NumberList v;
  if (!Numbers(text, v, 4, 4) || v[0] < 0 || v[1] < 0 || v[0] > kMaxBoxSide || v[1] > kMaxBoxSide)
    return LineFault(line, std::string(keyword) + " \"" + std::string(text) +
                               "\" is not a width, a height (0-1024) and two offsets");
  box = {v[0], v[1], v[2], v[3]};
  return {};
}

}  // namespace

void BdfReader::State::ChooseEncodings() {
  if (registry.empty() && !xlfd.empty()) {
    // -FOUNDRY-...-REGISTRY-ENCODING: the last two fields of the font's name.
    const auto last = xlfd.rfind('-');
    const auto before =
        last == std::string::npos || last == 0 ? std::string::npos : xlfd.rfind('-', last - 1);
    if (before != std::string::npos) {
      registry = xlfd.substr(before + 1, last - before - 1);
      encodingName = xlfd.substr(last + 1);
    }
  }
  const std::string name = Upper(registry);
  // ISO646.1991-IRV is ASCII, as FreeType reads it too.
  if (name == "ISO10646" || (name == "ISO8859" && encodingName == "1") ||
      (name == "ISO646.1991" && Upper(encodingName) == "IRV")) {
    encodings = Encodings::kUnicode;
  } else if (!name.empty() && !LoadCodePage(registry + "-" + encodingName, registryPage)) {
    encodings = Encodings::kThroughCodePage;
  } else {
    encodings = Encodings::kCodes;
  }
  const CodePage& page = options.codePage != nullptr ? *options.codePage : Cp437Page();
  for (int c = 0; c < kGlyphCount; ++c)
    if (page.defined[static_cast<std::size_t>(c)])
      wantedPoints.insert(page.points[static_cast<std::size_t>(c)]);
}

FontError BdfReader::State::HeaderLine(const kf::fonts::Line& line) {
  const std::string_view key = line.keyword;
  const std::string rest(line.rest);
  NumberList v;
  if (inProperties) {
    if (key == "ENDPROPERTIES") {
      inProperties = false;
    } else if (key == "FONT_ASCENT" || key == "FONT_DESCENT") {
      if (!Numbers(line.rest, v, 1, 1))
        return LineFault(lineNumber, std::string(key) + " \"" + rest + "\" is not a number");
      (key == "FONT_ASCENT" ? fontAscent : fontDescent) = v[0];
    } else if (key == "CHARSET_REGISTRY") {
      registry = Unquoted(line.rest);
    } else if (key == "CHARSET_ENCODING") {
      encodingName = Unquoted(line.rest);
    }
    return {};
  }
  if (key == "FONTBOUNDINGBOX") {
    Box parsed;
    if (FontError error = ParseBox(line.rest, lineNumber, "FONTBOUNDINGBOX", parsed)) return error;
    fontBox = parsed;
  } else if (key == "FONT") {
    xlfd = rest;
  } else if (key == "STARTPROPERTIES") {
    inProperties = true;
  } else if (key == "CHARS") {
    if (!Numbers(line.rest, v, 1, 1) || v[0] < 0)
      return LineFault(lineNumber, "CHARS \"" + rest + "\" is not a count");
  }
  return {};
}

bool BdfReader::State::Wanted(const Candidate& candidate) const {
  if (encodings == Encodings::kCodes) return candidate.code >= 0 && candidate.code < kGlyphCount;
  return std::any_of(candidate.unicode.points.begin(), candidate.unicode.points.end(),
                     [this](char32_t p) { return wantedPoints.count(p) != 0; });
}

void BdfReader::State::CloseGroup() {
  if (!open) return;
  Group group = std::move(*open);
  open.reset();
  ++totalGroups;
  group.wanted = Wanted(group.candidate);
  if (!LeftoversAllowed() && leftoversKept > 0) {
    // Too many to keep them all: only what the code page asks for stays.
    for (Group& kept : groups)
      if (!kept.wanted) kept = Group{};
    leftoversKept = 0;
  }
  int index = -1;
  if (group.wanted || LeftoversAllowed()) {
    leftoversKept += group.wanted ? 0 : 1;
    index = static_cast<int>(groups.size());
    groups.push_back(std::move(group));
  }
  for (std::size_t b = firstOpenBlock; b < groupOfBlock.size(); ++b)
    if (groupOfBlock[b] == kOpenGroup) groupOfBlock[b] = index;
}

FontError BdfReader::State::CloseChar(std::size_t end) {
  inChar = false;
  if (skipping) {
    // A character nobody asked for, in a font too large to keep the rest: counted, not kept.
    skipping = false;
    CloseGroup();
    ++totalGroups;
    body.clear();
    return {};
  }
  if (!encoding) return LineFault(blockLine, "character \"" + charName + "\" has no ENCODING");
  if (!box) return LineFault(blockLine, "character \"" + charName + "\" has no BBX");
  Candidate candidate;
  bool usable = *encoding >= 0 && box->width <= kGlyphWidth;
  if (usable) {
    switch (encodings) {
      case Encodings::kUnicode:
        candidate.unicode.points = {static_cast<char32_t>(*encoding)};
        break;
      case Encodings::kThroughCodePage:
        usable =
            *encoding < kGlyphCount && registryPage.defined[static_cast<std::size_t>(*encoding)];
        if (usable)
          candidate.unicode.points = {registryPage.points[static_cast<std::size_t>(*encoding)]};
        break;
      case Encodings::kCodes:
        usable = *encoding < kGlyphCount;
        candidate.code = static_cast<int>(*encoding);
        break;
    }
  }
  // A block named after the one before it ("uni0020.1" after "uni0020"), with its bitmap, is
  // that glyph again for another character, as the writer here gives a glyph of a PSF's table
  // several characters; a font by codes has one glyph per code.
  const bool sameGlyph = usable && open && encodings != Encodings::kCodes && open->body == body &&
                         IsCopyName(charName, open->name);
  if (!sameGlyph) {
    CloseGroup();
    firstOpenBlock = groupOfBlock.size();
  }
  if (usable) {
    if (sameGlyph) {
      open->candidate.unicode.points.push_back(candidate.unicode.points[0]);
    } else {
      open = Group{std::move(candidate), std::move(body), bodyLine, charName, false};
    }
  }
  if (options.keepSource) {
    blocks.push_back({blockStart, end, -1});
    groupOfBlock.push_back(usable ? kOpenGroup : -1);
  }
  body.clear();
  return {};
}

FontError BdfReader::State::CharLine(const kf::fonts::Line& line, std::string_view raw) {
  const std::string_view key = line.keyword;
  NumberList v;
  if (key == "ENCODING") {
    if (!Numbers(line.rest, v, 1, 2) || v[0] < kUnencoded || v[0] > 0x10FFFF)
      return LineFault(lineNumber, "ENCODING \"" + std::string(line.rest) +
                                       "\" is not a code from -1 to 1114111");
    encoding = v[0];
    bodyLine = lineNumber + 1;
    skipping = MaySkip(*encoding);
    return {};
  }
  if (key == "BBX") {
    Box parsed;
    if (FontError error = ParseBox(line.rest, lineNumber, "BBX", parsed)) return error;
    box = parsed;
  }
  inBitmap = key == "BITMAP" && encoding.has_value();
  if (encoding) {
    body.append(raw);
    body.push_back('\n');
  }
  return {};
}

bool BdfReader::State::MaySkip(long code) const {
  if (options.keepSource || LeftoversAllowed() || code < 0) return false;
  if (open && IsCopyName(charName, open->name)) return false;  // it may be the open glyph's
  switch (encodings) {
    case Encodings::kUnicode:
      return wantedPoints.count(static_cast<char32_t>(code)) == 0;
    case Encodings::kThroughCodePage:
      return code >= kGlyphCount || !registryPage.defined[static_cast<std::size_t>(code)] ||
             wantedPoints.count(registryPage.points[static_cast<std::size_t>(code)]) == 0;
    case Encodings::kCodes:
      return code >= kGlyphCount;
  }
  return false;
}

FontError BdfReader::State::Line(std::string_view raw, std::size_t offset) {
  ++lineNumber;
  if (skipping) {
    if (raw.compare(0, 7, "ENDCHAR") == 0) return CloseChar(offset + raw.size() + 1);
    return {};
  }
  if (inBitmap) {
    // Bitmap rows, most of a font's lines, are only kept until the block is known.
    if (raw.compare(0, 7, "ENDCHAR") != 0) {
      body.append(raw);
      body.push_back('\n');
      return {};
    }
    inBitmap = false;
  }
  const kf::fonts::Line line = SplitLine(raw);
  if (line.keyword.empty() || line.keyword == "COMMENT") return {};
  if (!started) {
    if (line.keyword != "STARTFONT")
      return LineFault(lineNumber, "a BDF font starts with STARTFONT, not \"" +
                                       std::string(line.keyword) + "\"");
    started = true;
    return {};
  }
  if (ended) return {};
  if (inChar) {
    if (line.keyword == "ENDCHAR") return CloseChar(offset + raw.size() + 1);
    if (line.keyword == "STARTCHAR")
      return LineFault(lineNumber, "STARTCHAR inside character \"" + charName + "\"");
    return CharLine(line, raw);
  }
  if (line.keyword == "STARTCHAR") {
    if (wantedPoints.empty()) ChooseEncodings();
    inChar = true;
    blockStart = offset;
    blockLine = lineNumber;
    charName = line.rest;
    encoding.reset();
    box.reset();
    return {};
  }
  if (line.keyword == "ENDFONT") {
    ended = true;
    return {};
  }
  return HeaderLine(line);
}

BdfReader::BdfReader(const ReadOptions& options) : state_(std::make_unique<State>(options)) {}
BdfReader::~BdfReader() = default;

FontError BdfReader::Feed(Bytes piece) {
  State& s = *state_;
  if (s.options.keepSource) s.sourceText.append(piece.begin(), piece.end());
  const char* const start = reinterpret_cast<const char*>(piece.data());
  const char* const end = start + piece.size();
  const char* at = start;
  while (at < end) {
    if (s.partial.empty()) {
      if (s.skipping) at = s.SkipBlock(at, end);
      if (s.inBitmap) at = s.SkipRows(at, end);
    }
    if (at == end) break;
    const auto* newline =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const std::size_t length = static_cast<std::size_t>((newline != nullptr ? newline : end) - at);
    const std::size_t offset = s.fed + static_cast<std::size_t>(at - start);
    if (newline != nullptr && s.partial.empty()) {
      // The usual case: a whole line inside the piece, read where it lies.
      if (FontError error = s.Line(std::string_view(at, length), offset)) return error;
    } else {
      if (s.partial.empty()) s.partialStart = offset;
      s.partial.append(at, length);
      if (s.partial.size() > kMaxLineBytes)
        return LineFault(s.lineNumber + 1, "the line is longer than any BDF line (64 KiB)");
      if (newline != nullptr) {
        if (FontError error = s.Line(s.partial, s.partialStart)) return error;
        s.partial.clear();
      }
    }
    at += length + (newline != nullptr ? 1 : 0);
  }
  s.fed += piece.size();
  return {};
}

namespace {

// One taken glyph's bitmap into its rows; its advance goes to `advance`.
FontError DecodeGlyph(const Group& group, int ascent, Font& font, int glyph, long& advance) {
  std::istringstream in(group.body);
  std::string raw;
  long line = group.bodyLine - 1;
  Box box;
  bool inBitmap = false;
  long row = 0;
  std::uint8_t* rows = font.Glyph(glyph);
  while (std::getline(in, raw)) {
    ++line;
    const Line parsed = SplitLine(raw);
    if (parsed.keyword.empty() || parsed.keyword == "COMMENT") continue;
    if (inBitmap) {
      if (parsed.keyword == "ENDCHAR") break;
      const std::string_view hex = parsed.keyword;
      if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return LineFault(line, "bitmap row \"" + std::string(hex) + "\" is not hexadecimal");
      unsigned bits = 0;
      std::from_chars(hex.data(), hex.data() + std::min<std::size_t>(hex.size(), 2), bits, 16);
      const std::uint8_t byte = static_cast<std::uint8_t>(hex.size() == 1 ? bits << 4 : bits);
      const long at = ascent - (box.bottom + box.height) + row;
      const long shift = std::clamp<long>(box.left, 0, kGlyphWidth - box.width);
      if (at >= 0 && at < font.height) rows[at] = static_cast<std::uint8_t>(byte >> shift);
      ++row;
      continue;
    }
    NumberList v;
    if (parsed.keyword == "BBX") {
      if (FontError error = ParseBox(parsed.rest, line, "BBX", box)) return error;
    } else if (parsed.keyword == "DWIDTH") {
      if (!Numbers(parsed.rest, v, 1, 2))
        return LineFault(line, "DWIDTH \"" + std::string(parsed.rest) + "\" is not an advance");
      advance = std::max(advance, v[0]);
    } else if (parsed.keyword == "BITMAP") {
      inBitmap = true;
    }
  }
  if (row != box.height)
    return LineFault(line, "the bitmap has " + std::to_string(row) + " rows; its BBX gives " +
                               std::to_string(box.height));
  advance = std::max(advance, box.left + box.width);
  return {};
}

}  // namespace

FontError BdfReader::Finish(Font& font) {
  State& s = *state_;
  if (!s.partial.empty()) {
    if (FontError error = s.Line(s.partial, s.partialStart)) return error;
    s.partial.clear();
  }
  if (!s.started) return Fail("it is not a BDF font (it does not start with STARTFONT)");
  if (s.inChar)
    return LineFault(s.lineNumber, "the file ends inside character \"" + s.charName + "\"");
  if (s.wantedPoints.empty()) s.ChooseEncodings();
  s.CloseGroup();
  if (!s.fontBox && (!s.fontAscent || !s.fontDescent))
    return Fail(
        "it is not a BDF font: it has no FONTBOUNDINGBOX and no FONT_ASCENT and FONT_DESCENT");
  const long ascent = s.fontAscent.value_or(s.fontBox ? s.fontBox->height + s.fontBox->bottom : 0);
  const long descent = s.fontDescent.value_or(s.fontBox ? -s.fontBox->bottom : 0);
  const long height = ascent + descent;
  if (ascent < 0 || descent < 0 || height < 1)
    return Fail("its ascent " + std::to_string(ascent) + " and descent " + std::to_string(descent) +
                " give no rows");
  if (height > kMaxReadRows) return TooTall(static_cast<std::uint64_t>(height));

  // The groups still kept are the candidates; dropped ones say nothing.
  std::vector<Candidate> candidates;
  std::vector<int> groupOfCandidate;
  std::vector<int> candidateOfGroup(s.groups.size(), -1);
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    if (s.groups[g].body.empty()) continue;
    candidateOfGroup[g] = static_cast<int>(candidates.size());
    candidates.push_back(s.groups[g].candidate);
    groupOfCandidate.push_back(static_cast<int>(g));
  }
  const Arrangement arranged = Arrange(candidates, s.options.codePage, s.LeftoversAllowed());
  const int count = static_cast<int>(arranged.candidateOf.size());
  Font result = BlankFont(count, static_cast<int>(height), FontFormat::kBdf);
  result.ascent = static_cast<int>(ascent);
  result.unicodeEncoded = s.encodings != Encodings::kCodes;
  long advance = 0;
  std::vector<int> glyphOfCandidate(candidates.size(), -1);
  for (int g = 0; g < count; ++g) {
    const int from = arranged.candidateOf[static_cast<std::size_t>(g)];
    if (from < 0) continue;
    const Group& group =
        s.groups[static_cast<std::size_t>(groupOfCandidate[static_cast<std::size_t>(from)])];
    if (FontError error = DecodeGlyph(group, result.ascent, result, g, advance)) return error;
    if (glyphOfCandidate[static_cast<std::size_t>(from)] < 0)
      glyphOfCandidate[static_cast<std::size_t>(from)] = g;
    if (g < kGlyphCount)
      result.sourceEncoding[static_cast<std::size_t>(g)] =
          arranged.foundBy[static_cast<std::size_t>(g)] >= 0
              ? arranged.foundBy[static_cast<std::size_t>(g)]
              : group.candidate.code;
  }
  if (arranged.blankCodes.size() == kGlyphCount)
    return Fail("none of its characters fits: it lacks all 256 or they are wider than 8 pixels");
  result.width = static_cast<int>(std::clamp<long>(
      advance > 0 ? advance : (s.fontBox ? s.fontBox->width : kGlyphWidth), 1, kGlyphWidth));
  if (AnyUnicode(candidates) || s.options.codePage != nullptr) result.unicode = arranged.unicode;
  result.blankCodes = arranged.blankCodes;
  if (s.options.keepSource) {
    // Each block goes back to the glyph its group was read into (the first, where two codes
    // took one group), so a save rewrites exactly the blocks this parse read.
    for (std::size_t b = 0; b < s.blocks.size(); ++b) {
      const int group = s.groupOfBlock[b];
      if (group < 0 || candidateOfGroup[static_cast<std::size_t>(group)] < 0) continue;
      s.blocks[b].glyph = glyphOfCandidate[static_cast<std::size_t>(
          candidateOfGroup[static_cast<std::size_t>(group)])];
    }
    result.sourceText = std::move(s.sourceText);
    result.bdfBlocks = std::move(s.blocks);
  }
  font = std::move(result);
  return {};
}

FontError DecodeBdf(Bytes bytes, const ReadOptions& options, Font& font) {
  BdfReader reader(options);
  if (FontError error = reader.Feed(bytes)) return error;
  return reader.Finish(font);
}

namespace {

int WidthOf(const Font& font) { return std::clamp(font.width, 1, kGlyphWidth); }

// The characters a glyph's blocks are written for; none (one unencoded block) for a glyph of
// a font with a table that gives it none.
std::vector<long> EncodingsOfGlyph(const Font& font, int glyph) {
  if (!font.unicode.empty()) {
    const auto& points = font.unicode[static_cast<std::size_t>(glyph)].points;
    return std::vector<long>(points.begin(), points.end());
  }
  if (glyph < kGlyphCount) return {static_cast<long>(Cp437FontLabel(glyph))};
  return {static_cast<long>(kDirectToFontUpper) + glyph - kGlyphCount};
}

// A glyph's box in its cell, and its rows in hex, as every character block gives them.
void AppendBox(std::ostringstream& text, const Font& font) {
  text << "BBX " << WidthOf(font) << ' ' << font.height << " 0 " << AscentOf(font) - font.height
       << '\n';
}

void AppendRows(std::ostringstream& text, const Font& font, int glyph) {
  const std::uint8_t* rows = font.Glyph(glyph);
  char hex[4];
  for (int r = 0; r < font.height; ++r) {
    std::snprintf(hex, sizeof hex, "%02X", rows[r]);
    text << hex << '\n';
  }
}

// `copy` > 0: the glyph's block for its copy-th other character, named after its first.
void AppendChar(std::ostringstream& text, const Font& font, int glyph, long encoding,
                long first = -1, int copy = 0) {
  char name[40];
  const long named = copy > 0 ? first : encoding;
  if (named < 0) {
    std::snprintf(name, sizeof name, "glyph%d", glyph);
  } else {
    std::snprintf(name, sizeof name, named > 0xFFFF ? "u%lX" : "uni%04lX", named);
  }
  std::string fullName = name;
  if (copy > 0) fullName += "." + std::to_string(copy);
  const int swidth = WidthOf(font) * 1000 / font.height;
  text << "STARTCHAR " << fullName << "\nENCODING " << encoding << "\nSWIDTH " << swidth
       << " 0\nDWIDTH " << WidthOf(font) << " 0\n";
  AppendBox(text, font);
  text << "BITMAP\n";
  AppendRows(text, font, glyph);
  text << "ENDCHAR\n";
}

// The blocks of one glyph: one for each of its characters.
int AppendGlyph(std::ostringstream& text, const Font& font, int glyph) {
  std::vector<long> encodings = EncodingsOfGlyph(font, glyph);
  if (encodings.empty()) encodings.push_back(kUnencoded);
  for (std::size_t i = 0; i < encodings.size(); ++i)
    AppendChar(text, font, glyph, encodings[i], encodings[0], static_cast<int>(i));
  return static_cast<int>(encodings.size());
}

void AppendHeader(std::ostringstream& text, const Font& font) {
  const int h = font.height;
  const int w = WidthOf(font);
  const int descent = h - AscentOf(font);
  const std::pair<std::string, std::string> properties[] = {
      {"FOUNDRY", "\"kfont\""},
      {"FAMILY_NAME", "\"kfconvert\""},
      {"WEIGHT_NAME", "\"Medium\""},
      {"SLANT", "\"R\""},
      {"SETWIDTH_NAME", "\"Normal\""},
      {"ADD_STYLE_NAME", "\"\""},
      {"PIXEL_SIZE", std::to_string(h)},
      {"POINT_SIZE", std::to_string(h * kPixelsPerPoint72)},
      {"RESOLUTION_X", std::to_string(kResolution)},
      {"RESOLUTION_Y", std::to_string(kResolution)},
      {"SPACING", "\"C\""},
      {"AVERAGE_WIDTH", std::to_string(w * 10)},
      {"CHARSET_REGISTRY", "\"ISO10646\""},
      {"CHARSET_ENCODING", "\"1\""},
      {"FONT_ASCENT", std::to_string(AscentOf(font))},
      {"FONT_DESCENT", std::to_string(descent)},
      {"DEFAULT_CHAR", "32"},
      {"FONT_TYPE", "\"Bitmap\""},
  };
  // No COPYRIGHT: we cannot know it, and an empty one crashes fonttosfnt.
  text << "STARTFONT 2.1\n"
       << "FONT -kfont-kfconvert-Medium-R-Normal--" << h << '-' << h * kPixelsPerPoint72 << '-'
       << kResolution << '-' << kResolution << "-C-" << w * 10 << "-ISO10646-1\n"
       << "SIZE " << h << ' ' << kResolution << ' ' << kResolution << '\n'
       << "FONTBOUNDINGBOX " << w << ' ' << h << " 0 " << -descent << '\n'
       << "STARTPROPERTIES " << std::size(properties) << '\n';
  for (const auto& [name, value] : properties) text << name << ' ' << value << '\n';
  text << "ENDPROPERTIES\n";
}

std::vector<std::uint8_t> ToBytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool GlyphEdited(const Font& font, int glyph) {
  if (font.rowsAsRead.size() != font.rows.size()) return true;
  const std::size_t at = static_cast<std::size_t>(glyph) * font.height;
  return !std::equal(font.rows.begin() + static_cast<std::ptrdiff_t>(at),
                     font.rows.begin() + static_cast<std::ptrdiff_t>(at + font.height),
                     font.rowsAsRead.begin() + static_cast<std::ptrdiff_t>(at));
}

// One character block of the source with an edited glyph's box and rows put in.
void RewriteBlock(std::string_view block, const Font& font, int glyph, std::ostringstream& text) {
  bool inBitmap = false;
  std::size_t at = 0;
  while (at < block.size()) {
    std::size_t end = block.find('\n', at);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view raw = block.substr(at, end - at);
    at = end + 1;
    const Line line = SplitLine(raw);
    if (inBitmap && line.keyword != "ENDCHAR") continue;
    inBitmap = false;
    if (line.keyword == "BBX") {
      AppendBox(text, font);
    } else if (line.keyword == "BITMAP") {
      text << raw << '\n';
      AppendRows(text, font, glyph);
      inBitmap = true;
    } else {
      text << raw << '\n';
    }
  }
}

// Glyphs the source had no block for that now have ink.
std::vector<int> GlyphsToAdd(const Font& font) {
  std::vector<bool> hasBlock(static_cast<std::size_t>(font.glyphCount), false);
  for (const Font::BdfBlock& block : font.bdfBlocks)
    if (block.glyph >= 0 && block.glyph < font.glyphCount)
      hasBlock[static_cast<std::size_t>(block.glyph)] = true;
  std::vector<int> glyphs;
  for (int g = 0; g < font.glyphCount; ++g) {
    if (hasBlock[static_cast<std::size_t>(g)] || !GlyphEdited(font, g)) continue;
    const std::uint8_t* rows = font.Glyph(g);
    if (std::any_of(rows, rows + font.height, [](std::uint8_t b) { return b != 0; }))
      glyphs.push_back(g);
  }
  return glyphs;
}

// The header as read with its CHARS count made `chars`.
void AppendHeaderAsRead(std::string_view header, long added, std::ostringstream& text) {
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find('\n', at);
    const bool whole = end != std::string_view::npos;
    if (!whole) end = header.size();
    const std::string_view raw = header.substr(at, end - at);
    at = end + 1;
    const Line line = SplitLine(raw);
    NumberList v;
    if (line.keyword == "CHARS" && Numbers(line.rest, v, 1, 1)) {
      text << "CHARS " << v[0] + added;
    } else {
      text << raw;
    }
    if (whole) text << '\n';
  }
}

}  // namespace

FontError EncodeBdf(const Font& font, std::vector<std::uint8_t>& out) {
  std::ostringstream glyphs;
  int chars = 0;
  for (int g = 0; g < font.glyphCount; ++g) chars += AppendGlyph(glyphs, font, g);
  std::ostringstream text;
  AppendHeader(text, font);
  text << "CHARS " << chars << '\n' << glyphs.str() << "ENDFONT\n";
  out = ToBytes(text.str());
  return {};
}

FontError EncodeBdfLikeSource(const Font& font, std::vector<std::uint8_t>& out) {
  if (font.sourceText.empty()) return EncodeBdf(font, out);
  if (font.rows.size() != font.rowsAsRead.size())
    return Fail("the glyphs no longer match the BDF font they were read from");
  const std::string_view source = font.sourceText;
  for (const Font::BdfBlock& block : font.bdfBlocks)
    if (block.start > source.size() || source.compare(block.start, 9, "STARTCHAR") != 0)
      return Fail("the BDF text no longer matches the character blocks read from it");
  std::ostringstream added;
  long addedChars = 0;
  for (const int g : GlyphsToAdd(font)) {
    if (font.unicode.empty() || font.unicode[static_cast<std::size_t>(g)].points.empty()) {
      const long encoding = g < kGlyphCount ? (font.unicodeEncoded ? Cp437FontLabel(g) : g)
                                            : kDirectToFontUpper + g - kGlyphCount;
      AppendChar(added, font, g, encoding);
      ++addedChars;
    } else {
      addedChars += AppendGlyph(added, font, g);
    }
  }
  std::ostringstream text;
  const std::size_t headerEnd = font.bdfBlocks.empty()
                                    ? std::min(source.size(), source.rfind("ENDFONT"))
                                    : font.bdfBlocks.front().start;
  AppendHeaderAsRead(source.substr(0, headerEnd), addedChars, text);
  std::size_t at = headerEnd;
  for (const Font::BdfBlock& block : font.bdfBlocks) {
    const std::size_t end = std::min(block.end, source.size());
    text << source.substr(at, block.start - at);
    const std::string_view blockText = source.substr(block.start, end - block.start);
    if (block.glyph >= 0 && GlyphEdited(font, block.glyph)) {
      RewriteBlock(blockText, font, block.glyph, text);
    } else {
      text << blockText;
    }
    at = end;
  }
  const std::string_view tail = source.substr(at);
  const std::size_t endFont = tail.rfind("ENDFONT");
  if (endFont == std::string_view::npos) {
    text << tail << added.str();
  } else {
    text << tail.substr(0, endFont) << added.str() << tail.substr(endFont);
  }
  out = ToBytes(text.str());
  return {};
}

}  // namespace kf::fonts
