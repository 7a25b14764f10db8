// What the editors share around their screens: the two kits and the screen's size, the prompt
// row (the screen's last) and the framed boxes they draw.
#pragma once

#include <cstdint>

#include "kits/crt/crt.h"
#include "kits/win/win.h"

namespace kf {

// What the editors' routines draw with and read keys from, and the screen's size (rows,
// columns) as the screen kit recorded it at start.
struct ScreenKits {
  Crt& crt;
  Win& win;
  int rows;
  int columns;
};

// A single-line frame with its corners at (left, top) and (right, bottom), 1-based.
void DrawBox(ScreenKits& kits, int left, int top, int right, int bottom, std::uint8_t attr);
// The prompt row blank, with the cursor at its start.
void ClearPromptRow(ScreenKits& kits);
// One whole key from the screen kit's key read: the scan code after a 0 is read too, so it
// cannot be taken for a command afterwards.
void WaitForKey(Crt& crt);

}  // namespace kf
