// Where terminals differ in ways no description (terminfo) records, kept in one table keyed
// by the terminal's own name and version, as it gives them in its answer to XTVERSION. A
// terminal that does not answer, or is not in the table, is taken to behave as DEC's
// terminals do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kf {

// Sixel display mode (DECSDM): an image goes to the top left of the screen and never scrolls
// it, even when it reaches the last row. Set only while a picture is sent.
inline constexpr std::string_view kSixelDisplayModeOn = "\x1b[?80h";
inline constexpr std::string_view kSixelDisplayModeOff = "\x1b[?80l";

// A terminal's name and version from its XTVERSION answer: "XTerm(379)" is XTerm 379,
// "kitty(0.26.5)" kitty 0.26.5, "WezTerm 20230712-072601-f4abf8fd" WezTerm 20230712.72601.
struct TerminalIdentity {
  std::string name;
  std::vector<long> version;  // its numbers in order; empty when it gives none
  bool operator==(const TerminalIdentity&) const = default;
};
TerminalIdentity IdentityFromVersion(std::string_view text);

struct TerminalQuirks {
  // Sixel display mode (DECSDM, private mode 80) read the other way: set means an image
  // scrolls with the text, reset that it stays at the top left. xterm before patch 369 read
  // it so, as the VT330/340 manual described it; the VT382's manual and the terminal itself
  // have it the other way, which xterm follows since.
  bool sixelDisplayModeReversed = false;
  bool operator==(const TerminalQuirks&) const = default;
};

TerminalQuirks QuirksOf(const TerminalIdentity& identity);

// What sets and resets sixel display mode on a terminal with these quirks.
std::string_view SixelDisplayModeOn(const TerminalQuirks& quirks);
std::string_view SixelDisplayModeOff(const TerminalQuirks& quirks);

}  // namespace kf
