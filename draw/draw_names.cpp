#include "draw/draw_names.h"

#include "platform/common/cp437.h"

namespace kf {
namespace {

constexpr char32_t kFirstPrintable = 0x20;

// Each character's code page 437 code, or `missing` where it has none.
std::optional<std::string> InCp437(const std::string& utf8, std::optional<char> missing) {
  std::string out;
  std::string_view rest = utf8;
  while (!rest.empty()) {
    const Utf8Char decoded = DecodeUtf8(rest);
    std::optional<std::uint8_t> code;
    if (decoded.codePoint && *decoded.codePoint >= kFirstPrintable)
      code = UnicodeToCp437(*decoded.codePoint);
    if (code)
      out += static_cast<char>(*code);
    else if (missing)
      out += *missing;
    else
      return std::nullopt;
    rest.remove_prefix(decoded.length == 0 ? rest.size() : decoded.length);
  }
  return out;
}

}  // namespace

std::optional<std::string> NameInField(const std::string& utf8) {
  return InCp437(utf8, std::nullopt);
}

std::string NameFromField(const std::string& cp437) { return Cp437ToUtf8(cp437); }

std::string ShownName(const std::string& utf8) { return *InCp437(utf8, '?'); }

}  // namespace kf
