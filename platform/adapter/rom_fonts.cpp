#include "platform/adapter/rom_fonts.h"

namespace kf {

const std::uint8_t* RomFontFor(int height) {
  switch (height) {
    case 8: return kRomFont8x8;
    case 14: return kRomFont8x14;
    default: return kRomFont8x16;
  }
}

}  // namespace kf
