// Frames as sixel images, the pictures that terminals such as xterm -ti vt340, mlterm, foot or
// WezTerm draw in their text area. libsixel does the encoding.
#pragma once

#include <string>

#include "frontend/render/render.h"

namespace kf {

// Appends `frame` to `sixel` as one image: DCS (ESC P ... q), raster attributes giving its
// size, a colour register for each colour it uses, the sixel data, ST (ESC \). False, with
// `error` saying why and nothing appended, when it cannot be encoded.
bool AppendSixel(const Frame& frame, std::string& sixel, std::string& error);

}  // namespace kf
