// Code pages through glibc's iconv, and the one rule that puts a font's glyphs at codes.
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <unordered_map>

#include "fonts/font_codecs.h"
#include "platform/common/cp437.h"

namespace kf::fonts {
namespace {

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;

bool IsControlCode(int code) { return code < kFirstPrintable || code == kDelete; }

CodePage MakeCp437Page() {
  CodePage page;
  page.name = "CP437";
  for (int c = 0; c < kGlyphCount; ++c) {
    page.points[static_cast<std::size_t>(c)] = Cp437FontLabel(c);
    page.defined[static_cast<std::size_t>(c)] = true;
  }
  return page;
}

// One byte through iconv into a UTF-32 character; false where the code page has none.
bool ConvertCode(iconv_t converter, std::uint8_t code, char32_t& point) {
  char in[1] = {static_cast<char>(code)};
  char out[8] = {};
  char* inAt = in;
  char* outAt = out;
  std::size_t inLeft = sizeof in;
  std::size_t outLeft = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1))
    return false;
  if (outLeft != sizeof out - sizeof(char32_t)) return false;  // none, or more than one
  point = static_cast<char32_t>(static_cast<unsigned char>(out[0])) |
          static_cast<char32_t>(static_cast<unsigned char>(out[1])) << 8 |
          static_cast<char32_t>(static_cast<unsigned char>(out[2])) << 16 |
          static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24;
  return true;
}

}  // namespace

const CodePage& Cp437Page() {
  static const CodePage page = MakeCp437Page();
  return page;
}

FontError LoadCodePage(const std::string& name, CodePage& page) {
  // Names come from users and from fonts' registries: only plain ones reach iconv.
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
           c == ':';
  });
  const iconv_t converter =
      plain ? iconv_open("UTF-32LE", name.c_str()) : reinterpret_cast<iconv_t>(-1);
  if (converter == reinterpret_cast<iconv_t>(-1))
    return Fail("iconv knows no code page \"" + name + "\" (iconv -l lists those it knows)");
  page = CodePage{};
  page.name = name;
  for (int c = 0; c < kGlyphCount; ++c) {
    const auto at = static_cast<std::size_t>(c);
    if (IsControlCode(c)) {
      page.points[at] = Cp437FontLabel(c);
      page.defined[at] = true;
    } else {
      page.defined[at] = ConvertCode(converter, static_cast<std::uint8_t>(c), page.points[at]);
    }
  }
  iconv_close(converter);
  return {};
}

bool AnyUnicode(const std::vector<Candidate>& candidates) {
  return std::any_of(candidates.begin(), candidates.end(),
                     [](const Candidate& c) { return !c.unicode.points.empty(); });
}

Arrangement Arrange(const std::vector<Candidate>& candidates, const CodePage* chosen,
                    bool leftovers) {
  Arrangement result;
  result.candidateOf.assign(kGlyphCount, -1);
  result.unicode.assign(kGlyphCount, {});
  result.foundBy.assign(kGlyphCount, -1);
  std::vector<bool> taken(candidates.size(), false);
  const auto place = [&](int code, int candidate) {
    result.candidateOf[static_cast<std::size_t>(code)] = candidate;
    taken[static_cast<std::size_t>(candidate)] = true;
  };
  // Codes the source gives go where it puts them; a chosen code page only names them.
  const bool upperCodes =
      chosen == nullptr && std::any_of(candidates.begin(), candidates.end(),
                                       [](const Candidate& c) { return c.code >= kGlyphCount; });
  const int codes = upperCodes ? kDualGlyphs : kGlyphCount;
  if (upperCodes) {
    result.candidateOf.resize(kDualGlyphs, -1);
    result.unicode.resize(kDualGlyphs);
    result.foundBy.resize(kDualGlyphs, -1);
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const int code = candidates[i].code;
    if (code < 0 || code >= codes || result.candidateOf[static_cast<std::size_t>(code)] >= 0)
      continue;
    place(code, static_cast<int>(i));
    auto& label = result.unicode[static_cast<std::size_t>(code)];
    label = candidates[i].unicode;
    if (chosen != nullptr && chosen->defined[static_cast<std::size_t>(code)])
      label = {{chosen->points[static_cast<std::size_t>(code)]}, {}};
  }
  // Characters go to the code the code page gives them; the first candidate that has one wins.
  std::unordered_map<char32_t, int> candidateOfPoint;
  for (std::size_t i = candidates.size(); i-- > 0;)
    for (const char32_t point : candidates[i].unicode.points)
      candidateOfPoint[point] = static_cast<int>(i);
  const CodePage& page = chosen != nullptr ? *chosen : Cp437Page();
  for (int c = 0; c < kGlyphCount; ++c) {
    const auto at = static_cast<std::size_t>(c);
    if (result.candidateOf[at] >= 0 || !page.defined[at]) continue;
    const auto found = candidateOfPoint.find(page.points[at]);
    if (found == candidateOfPoint.end()) continue;
    const bool first = !taken[static_cast<std::size_t>(found->second)];
    place(c, found->second);
    result.foundBy[at] = static_cast<std::int32_t>(page.points[at]);
    // A glyph taken by two codes keeps its characters on the first; the second is a copy.
    if (chosen != nullptr) {
      result.unicode[at] = {{page.points[at]}, {}};
    } else if (first) {
      result.unicode[at] = candidates[static_cast<std::size_t>(found->second)].unicode;
    }
  }
  for (int c = 0; c < kGlyphCount; ++c)
    if (result.candidateOf[static_cast<std::size_t>(c)] < 0) result.blankCodes.push_back(c);
  if (chosen != nullptr || !leftovers) return result;
  // The rest of a font that fits 512 glyphs follows, so that none of its characters is lost.
  std::vector<int> rest;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (!taken[i] && !candidates[i].unicode.points.empty()) rest.push_back(static_cast<int>(i));
  if (rest.empty() || upperCodes) return result;
  result.candidateOf.resize(kDualGlyphs, -1);
  result.unicode.resize(kDualGlyphs);
  result.foundBy.resize(kDualGlyphs, -1);
  std::size_t next = 0;
  for (int g = kGlyphCount; g < kDualGlyphs && next < rest.size(); ++g, ++next) {
    result.candidateOf[static_cast<std::size_t>(g)] = rest[next];
    result.unicode[static_cast<std::size_t>(g)] =
        candidates[static_cast<std::size_t>(rest[next])].unicode;
  }
  // Past 512, codes that hold a second copy of a glyph give way before any glyph is lost.
  for (int c = 0; c < kGlyphCount && next + result.blankCodes.size() < rest.size(); ++c) {
    const auto at = static_cast<std::size_t>(c);
    if (result.candidateOf[at] < 0 || !result.unicode[at].points.empty()) continue;
    if (candidates[static_cast<std::size_t>(result.candidateOf[at])].unicode.points.empty())
      continue;
    result.candidateOf[at] = -1;
    result.foundBy[at] = -1;
    result.blankCodes.insert(
        std::upper_bound(result.blankCodes.begin(), result.blankCodes.end(), c), c);
  }
  for (auto blank = result.blankCodes.begin();
       blank != result.blankCodes.end() && next < rest.size();) {
    result.candidateOf[static_cast<std::size_t>(*blank)] = rest[next];
    result.unicode[static_cast<std::size_t>(*blank)] =
        candidates[static_cast<std::size_t>(rest[next])].unicode;
    ++next;
    blank = result.blankCodes.erase(blank);
  }
  return result;
}

void SelectCodePage(Font& font, const CodePage& page) {
  if (font.unicode.empty()) {
    // Nothing says what the glyphs are: the code page names them as they stand.
    font.unicode.assign(static_cast<std::size_t>(font.glyphCount), {});
    for (int c = 0; c < kGlyphCount && c < font.glyphCount; ++c)
      if (page.defined[static_cast<std::size_t>(c)])
        font.unicode[static_cast<std::size_t>(c)] = {{page.points[static_cast<std::size_t>(c)]},
                                                     {}};
    return;
  }
  std::vector<Candidate> candidates(font.unicode.size());
  for (std::size_t g = 0; g < candidates.size(); ++g) candidates[g].unicode = font.unicode[g];
  const Arrangement arranged = Arrange(candidates, &page, false);
  Font chosen = BlankFont(kGlyphCount, font.height, font.source);
  chosen.width = font.width;
  chosen.ascent = font.ascent;
  for (int c = 0; c < kGlyphCount; ++c) {
    const int from = arranged.candidateOf[static_cast<std::size_t>(c)];
    if (from >= 0) std::copy_n(font.Glyph(from), font.height, chosen.Glyph(c));
    chosen.sourceEncoding[static_cast<std::size_t>(c)] =
        arranged.foundBy[static_cast<std::size_t>(c)];
  }
  chosen.unicode = arranged.unicode;
  chosen.blankCodes = arranged.blankCodes;
  chosen.rowsAsRead = chosen.rows;
  font = std::move(chosen);
}

}  // namespace kf::fonts
