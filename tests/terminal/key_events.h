// Comparing and printing key events in tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace kf {

inline bool operator==(const KeyEvent& a, const KeyEvent& b) {
  return a.ch == b.ch && a.scan == b.scan && a.mouse == b.mouse && a.ctrlBreak == b.ctrlBreak &&
         a.text == b.text;
}

inline std::ostream& operator<<(std::ostream& out, const KeyEvent& e) {
  if (e.ctrlBreak) return out << "Break";
  if (e.mouse) return out << "Mouse(" << int(e.mouse) << ")";
  out << "Key(" << int(e.ch) << "," << int(e.scan);
  if (e.text != 0) out << ",U+" << std::hex << static_cast<unsigned>(e.text) << std::dec;
  return out << ")";
}

inline KeyEvent Ext(std::uint8_t scan) { return KeyEvent::Extended(scan); }

}  // namespace kf
