// Reading and writing font files, with the outcome for the editor to report. Writing never
// harms the file it replaces (see SaveFileSafely).
#pragma once

#include <string>

#include "editor/editor.h"

namespace kf {

enum class FontReadResult { kLoaded, kCannotOpen, kShort, kUnreadable };

// The first 4096 bytes of the file into `set`; `set` is untouched unless all of them arrive.
// An empty name reads standard input, unless that is a terminal.
FontReadResult ReadFontFile(const std::string& name, CharSet& set);

// Writes the 4096 bytes of `set`; on failure returns false and says why in `reason`. An empty
// name writes standard output, unless that is a terminal.
bool WriteFontFile(const std::string& name, const CharSet& set, std::string& reason);

}  // namespace kf
