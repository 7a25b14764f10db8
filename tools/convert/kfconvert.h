// kfconvert: moves a character set between kfont's font file and the formats of
// font_formats.h, and builds the 512-glyph console font for dual mode.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kf {

// Runs kfconvert on `args` (without the program name); messages go to `out` and `err`.
// Returns the exit status.
int RunKfconvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kf
