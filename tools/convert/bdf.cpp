#include "tools/convert/font_codecs.h"

namespace kf::fonts {
FontError DecodeBitmapFont(Bytes, FontFormat, Font&) { return Fail("BDF and PCF: not yet"); }
FontError EncodeBdf(const Font&, std::vector<std::uint8_t>&) { return Fail("BDF: not yet"); }
FontError EncodeBdfLikeSource(const Font&, std::vector<std::uint8_t>&) {
  return Fail("BDF: not yet");
}
}  // namespace kf::fonts
