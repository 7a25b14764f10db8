// What the full-screen front end needs to know of a terminal, read from its terminfo entry.
// The cursor addressing and colour sequences are ECMA-48's on every terminal that can show
// the screen at all, so they are not here; the rest (alternate screen, cursor visibility and
// shape, mouse, the number of colours, key strings) differs and comes from terminfo.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"

namespace kf {

struct TerminalProfile {
  std::string name;                         // $TERM
  std::string enterScreen = "\x1b[?1049h";  // alternate screen; empty where there is none
  std::string leaveScreen = "\x1b[?1049l";
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
  // A visible block cursor, for a terminal without the DECSCUSR shapes (the Linux console);
  // showCursor is then the normal underline.
  std::string blockCursor;
  bool cursorShapes = true;  // DECSCUSR
  std::string autoWrapOff = "\x1b[?7l";
  std::string autoWrapOn = "\x1b[?7h";
  int colours = 16;
  bool mouse = true;
  std::vector<std::pair<std::string, KeyEvent>> keyStrings;
};

// The xterm-like default, for a terminal whose description is missing.
TerminalProfile AnsiTerminalProfile(std::string name = "xterm");

// The profile of `term` from terminfo, for the terminal on `fd`. False, with the reason, when
// the terminal cannot show a full screen (no cursor addressing: "dumb", or no $TERM).
// A terminal terminfo does not know gets the xterm-like default.
bool LoadTerminalProfile(const char* term, int fd, TerminalProfile& profile, std::string& why);

}  // namespace kf
