#include "platform/adapter/rom_fonts.h"

namespace kf {

const std::uint8_t* RomFontFor(int height) {
  switch (height) {
    case 8:
      return kRomGlyphs8x8;
    case 14:
      return kRomGlyphs8x14;
    default:
      return kRomGlyphs8x16;
  }
}

}  // namespace kf
