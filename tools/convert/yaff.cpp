#include "tools/convert/font_codecs.h"

namespace kf::fonts {
FontError DecodeYaff(Bytes, Font&) { return Fail("yaff: not yet"); }
FontError EncodeYaff(const Font&, std::vector<std::uint8_t>&) { return Fail("yaff: not yet"); }
}  // namespace kf::fonts
