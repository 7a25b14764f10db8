// Opening and saving the fonts kfdraw edits, through the font library. Opening keeps
// the file's own font beside the 256 glyphs being edited, so that a save changes only the
// glyphs that were edited: a PSF's other half, Unicode table and header, a BDF's other
// characters and properties stay as they were; a gzipped file keeps its gzip header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draw/glyph_font.h"
#include "fonts/font_formats.h"

namespace kf {

// What tells one file from another that took its name: device, inode, size, modification time.
struct FileStamp {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file `name` names (links followed), none when there is no such file.
std::optional<FileStamp> StampOf(const std::string& name);

struct FontOrigin {
  // The whole font as read (both halves of a PSF of 512), or a blank one of the format for a
  // font that is not on the disk yet.
  fonts::Font source;
  bool onDisk = false;  // saved like the source, everything but the edited glyphs as read
  bool gzipped = false;
  std::vector<std::uint8_t> gzipHeader;  // as read, written again on save
  int half = 0;                          // which 256 glyphs of a 512-glyph PSF
  std::optional<FileStamp> stamp;        // the file as read or last saved
  fonts::FontFormat Format() const { return source.source; }
};

// A font not on the disk yet, in the format `name`'s ending names (anything unknown is raw).
FontOrigin OriginForName(const std::string& name, GlyphShape shape);

enum class OpenResult { kOpened, kMissing, kRefused };

// Reads `name`; kMissing when there is no such file, kRefused with the reason in `error` for
// a file that cannot be read or is no font kfdraw can edit (taller than 16, wider than 8).
// With a code page, codes 0-255 take its characters, and a save writes the font anew in
// its format, in that order.
OpenResult OpenDrawFont(const std::string& name, int half, GlyphFont& font, FontOrigin& origin,
                        std::string& error, const fonts::CodePage* codePage = nullptr);

// The same for bytes already read from the file `name` (its ending names the format).
bool OpenDrawFontBytes(const std::string& name, std::vector<std::uint8_t> data, int half,
                       GlyphFont& font, FontOrigin& origin, std::string& error,
                       const fonts::CodePage* codePage = nullptr);

// The file's bytes for `font` in the origin's format, gzipped again where the file was:
// what a save writes. `saved` as for EncodeDrawFont.
bool EncodeDrawFile(const GlyphFont& font, const FontOrigin& origin,
                    std::vector<std::uint8_t>& bytes, FontOrigin& saved, std::string& error);

// The file's bytes for `font` in the origin's format, unpacked; `saved` takes the origin that
// describes the file once they are written, for the saves after it.
bool EncodeDrawFont(const GlyphFont& font, const FontOrigin& origin,
                    std::vector<std::uint8_t>& data, FontOrigin& saved, std::string& error);

}  // namespace kf
