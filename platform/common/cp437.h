// Code page 437, the card's character set, as Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kf {

char32_t Cp437ToUnicode(std::uint8_t code);
void AppendUtf8(std::string& out, char32_t codePoint);
// Every byte as its glyph's character, control codes included.
std::string Cp437ToUtf8(std::string_view bytes);

// The Unicode point a font's table labels code `code` (0-255) with: the card's character, but
// 00h is U+0000, since a font names what a glyph is and only the card draws code 0 as a blank.
char32_t Cp437FontLabel(int code);
// The code a font label names in code page 437 (U+0000 is 00h), if it has one.
std::optional<std::uint8_t> Cp437CodeForFontLabel(char32_t point);

// The CP437 code of a Unicode character, if code page 437 has it (a blank is 32, never 0).
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

// Decodes one UTF-8 character at the start of `bytes`: its length (0 when `bytes` ends inside
// it) and code point; an invalid byte is a length of 1 and no code point.
struct Utf8Char {
  std::size_t length = 0;
  std::optional<char32_t> codePoint;
};
Utf8Char DecodeUtf8(std::string_view bytes);

}  // namespace kf
