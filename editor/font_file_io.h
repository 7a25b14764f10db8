// Reading and writing font files, with the outcome for the editor to report. Writing never
// harms the file it replaces: the new bytes go to a file beside it, which takes its place only
// once all of them are on the disk.
#pragma once

#include <cstdint>
#include <span>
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

// The same save for any bytes (kfdraw's fonts of every format).
bool WriteFileBytes(const std::string& name, std::span<const std::uint8_t> bytes,
                    std::string& reason);

}  // namespace kf
