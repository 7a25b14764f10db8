// What each kind of card and its BIOS can do. The BIOS answers only the calls its kind has.
#pragma once

#include <optional>
#include <string_view>

#include "platform/adapter/adapter_state.h"

namespace kf {

enum class CursorEmulation { kNone, kVga, kEga };

struct KindTraits {
  std::string_view name;
  bool answersDisplayCombination;  // AX=1A00h
  std::uint8_t displayCombinationCode;
  bool answersEgaInfo;  // AH=12h BL=10h
  bool monochrome;      // display on 3B4h, power-on mode 7
  bool fontServices;    // AX=11xxh
  bool rom8x16;         // AX=1114h
  int fontBlocks;       // 8 on a VGA, 4 on an EGA
  CursorEmulation cursorEmulation;
  std::uint16_t scanLines;     // displayed scan lines in the power-on mode
  std::uint8_t defaultHeight;  // character height in the power-on mode
  std::uint8_t cellWidth;      // 9 or 8 dots
};

const KindTraits& TraitsOf(AdapterKind kind);
std::optional<AdapterKind> KindFromName(std::string_view name);

}  // namespace kf
