#include "tools/convert/font_codecs.h"

namespace kf::fonts {
FontError DecodePng(Bytes, Font&) { return Fail("PNG: not yet"); }
FontError EncodePng(const Font&, std::vector<std::uint8_t>&) { return Fail("PNG: not yet"); }
}  // namespace kf::fonts
