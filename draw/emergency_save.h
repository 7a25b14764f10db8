// Unsaved work kept when the terminal goes away (SIGHUP) or the program is told to end
// (SIGTERM): while the editor runs, those signals only note themselves and wake the key read,
// and the editor's way out writes each font with unsaved changes beside its file as NAME.save
// (NAME.save.1 and on where that exists; kfdraw.save in the working folder for a font without
// a name), never over a file that is there.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "draw/draw_file.h"
#include "draw/glyph_font.h"

namespace kf {

struct Machine;

// For the editor's lifetime: SIGHUP and SIGTERM set the flag, then wake the key read as a
// Ctrl-Break does, so the program ends the ordinary way with its fonts still in hand.
class EndingSignalCatcher {
 public:
  explicit EndingSignalCatcher(Machine& machine);
  ~EndingSignalCatcher();
  EndingSignalCatcher(const EndingSignalCatcher&) = delete;
  EndingSignalCatcher& operator=(const EndingSignalCatcher&) = delete;

 private:
  struct sigaction oldHangUp_ {};
  struct sigaction oldTerminate_ {};
};

// The signal that asked the editor to end, or 0.
int CaughtEndingSignal();
// Forgets it (for a new run in the same process).
void ForgetEndingSignal();

// The name the copy of `fileName` is written under: the first of NAME.save, NAME.save.1, ...
// not taken, created there (O_EXCL) with `bytes`. False with the reason when none can be.
bool WriteBesideFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes,
                     std::string& written, std::string& reason);

// The bytes of the font's own file (gzipped again where it was), for a copy beside it; a font
// of a format that cannot be written (PCF) as BDF, `asBdf` then set.
bool EncodeForCopy(const GlyphFont& font, const FontOrigin& origin,
                   std::vector<std::uint8_t>& bytes, std::string& reason, bool& asBdf);

}  // namespace kf
