// Frames as sixel images, the pictures that terminals such as xterm -ti vt340, mlterm, foot or
// WezTerm draw in their text area.
#pragma once

#include <string>
#include <vector>

#include "frontend/render/render.h"

namespace kf {

// A sixel is a column of six pixels: the image goes down the picture six pixel rows at a time.
inline constexpr int kSixelLineHeight = 6;

// Appends `frame` to `sixel` as one image: DCS (ESC P ... q), raster attributes giving its
// size, a colour register for each colour it uses, the sixel data, ST (ESC \). False, with
// `error` saying why and nothing appended, when it cannot be encoded.
bool AppendSixel(const Frame& frame, std::string& sixel, std::string& error);

// The same image with only the sixel lines (six pixel rows each, from the top) that `lines`
// marks: the others are sent as empty lines, which leave what the terminal shows there as it
// was. The image ends after the last marked line.
bool AppendSixelLines(const Frame& frame, const std::vector<bool>& lines, std::string& sixel,
                      std::string& error);

}  // namespace kf
