#include "editor/font_file_io.h"

#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file.h"
#include "platform/files/safe_save.h"

namespace kf {

FontReadResult ReadFontFile(const std::string& name, CharSet& set) {
  DosFile file;
  // Read and write access, so a read-only file takes the not-found path; standard input for
  // the empty name can only be read.
  if (file.Open(name, name.empty() ? DosAccess::kRead : DosAccess::kReadWrite) != kDosOk)
    return FontReadResult::kCannotOpen;
  // The terminal the editor draws on gives keys, not a font.
  if (isatty(file.Descriptor())) return FontReadResult::kCannotOpen;
  CharSet read{};
  const int error = file.ReadRecord(read.data(), read.size());
  if (error == kRtlDiskReadError) return FontReadResult::kShort;
  if (error != kDosOk) return FontReadResult::kUnreadable;
  set = read;  // a failing close after a whole read loses nothing
  return FontReadResult::kLoaded;
}

bool WriteFontFile(const std::string& name, const CharSet& set, std::string& reason) {
  return SaveFileSafely(name, set, reason) == kDosOk;
}

}  // namespace kf
