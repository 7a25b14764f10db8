// Frames as PNG files.
#pragma once

#include <string>

#include "frontend/render/render.h"

namespace kf {

// Writes `frame` as an 8-bit RGB PNG; on failure returns false with `error` saying why and
// leaves no partial file behind.
bool WritePng(const Frame& frame, const std::string& path, std::string& error);

}  // namespace kf
