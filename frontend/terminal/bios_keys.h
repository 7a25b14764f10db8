// The BIOS key events of a PC keyboard (US layout) for characters, Alt+keys and named keys, as
// both the terminal decoder and the key scripts produce them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/common/cp437.h"
#include "platform/machine/machine.h"

namespace kf {

inline constexpr std::uint8_t kScanEscape = 1, kScanBackspace = 14, kScanTab = 15, kScanEnter = 28,
                              kScanSpace = 57, kScanShiftTab = 15, kScanF11 = 133, kScanF12 = 134;

// The event of the key that types `ch` (a CP437 code): the character with the scan code of its
// key, 0 where no key of the US layout types it. Control codes 1 to 31 are Ctrl+key.
KeyEvent CharKey(std::uint8_t ch);
// The event of a typed character beyond the keyboard's own: its code page 437 code with that
// code's key, or code 0 for the readers that take text only.
KeyEvent TypedKey(char32_t point);
// Alt+letter and Alt+digit: character 0 and the key's scan code (Alt+1..Alt+0 are 120..129).
std::optional<KeyEvent> AltKey(char key);
// F1..F10 and F11, F12 by number.
KeyEvent FunctionKey(int number);

}  // namespace kf
