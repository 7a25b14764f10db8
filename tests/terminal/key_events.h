// Comparing and printing key events in tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace kf {

inline bool operator==(const KeyEvent& a, const KeyEvent& b) {
  return a.ch == b.ch && a.scan == b.scan && a.mouse == b.mouse && a.ctrlBreak == b.ctrlBreak;
}

inline std::ostream& operator<<(std::ostream& out, const KeyEvent& e) {
  if (e.ctrlBreak) return out << "Break";
  if (e.mouse) return out << "Mouse(" << int(e.mouse) << ")";
  return out << "Key(" << int(e.ch) << "," << int(e.scan) << ")";
}

inline KeyEvent Ext(std::uint8_t scan) { return KeyEvent::Extended(scan); }

}  // namespace kf
