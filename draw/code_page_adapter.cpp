#include "draw/code_page_adapter.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "platform/common/cp437.h"

namespace kf {
namespace {

constexpr std::uint8_t kFirstPrintable = 0x20, kDelete = 0x7F;
constexpr std::size_t kUtf32Bytes = 4;

class Converter {
 public:
  explicit Converter(const std::string& from) : handle_(iconv_open("UTF-32LE", from.c_str())) {}
  ~Converter() {
    if (Open()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Open() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The one character byte `code` stands for, if it stands for exactly one.
  bool Convert(std::uint8_t code, char32_t& point) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for each byte
    char in = static_cast<char>(code);
    unsigned char out[2 * kUtf32Bytes] = {};
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    if (iconv(handle_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1))
      return false;
    if (inLeft != 0 || sizeof out - outLeft != kUtf32Bytes) return false;
    point = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    return true;
  }

 private:
  iconv_t handle_;
};

std::optional<int> GlyphCarrying(const fonts::Font& font, char32_t point) {
  for (std::size_t g = 0; g < font.unicode.size(); ++g) {
    const auto& points = font.unicode[g].points;
    if (std::find(points.begin(), points.end(), point) != points.end()) return static_cast<int>(g);
  }
  return std::nullopt;
}

void SelectPage(const DrawCodePage& page, fonts::Font& font) {
  const bool saysWhatGlyphsAre = !font.unicode.empty();
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kGlyphCount) * font.height, 0);
  std::vector<fonts::GlyphUnicode> labels(kGlyphCount);
  font.blankCodes.clear();
  for (int code = 0; code < kGlyphCount; ++code) {
    std::optional<int> from;
    if (page.defined[code])
      from = saysWhatGlyphsAre ? GlyphCarrying(font, page.points[code]) : code;
    if (!from || *from >= font.glyphCount) {
      font.blankCodes.push_back(code);
      continue;
    }
    std::memcpy(rows.data() + static_cast<std::size_t>(code) * font.height, font.Glyph(*from),
                static_cast<std::size_t>(font.height));
    labels[code].points = {page.points[code]};
  }
  font.glyphCount = kGlyphCount;
  font.rows = std::move(rows);
  font.rowsAsRead = font.rows;
  font.unicode = std::move(labels);
}

}  // namespace

fonts::FontError LoadDrawCodePage(const std::string& name, DrawCodePage& page) {
  Converter converter(name);
  if (!converter.Open())
    return {true, "iconv knows no code page \"" + name + "\" (iconv -l lists those it knows)"};
  DrawCodePage loaded;
  loaded.name = name;
  for (int code = 0; code < kGlyphCount; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    if (byte < kFirstPrintable || byte == kDelete) {
      loaded.points[code] = Cp437FontLabel(code);
      loaded.defined[code] = true;
    } else {
      loaded.defined[code] = converter.Convert(byte, loaded.points[code]);
    }
  }
  page = std::move(loaded);
  return {};
}

fonts::FontError DecodeDrawFont(std::span<const std::uint8_t> bytes, fonts::FontFormat format,
                                const DrawCodePage* page, fonts::Font& font) {
  if (fonts::FontError error = fonts::DecodeFont(bytes, format, font)) return error;
  if (page != nullptr) SelectPage(*page, font);
  return {};
}

}  // namespace kf
