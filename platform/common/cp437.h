// Code page 437, the card's character set, as Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kf {

char32_t Cp437ToUnicode(std::uint8_t code);
void AppendUtf8(std::string& out, char32_t codePoint);
// Every byte as its glyph's character, control codes included.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace kf
