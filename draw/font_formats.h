// Opening and saving the fonts kfdraw edits. Opening keeps the file's own bytes beside the
// glyphs, so that saving changes only the glyphs that were edited: a PSF's other half, its
// Unicode table and header, a BDF's other characters and properties stay as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draw/glyph_font.h"

namespace kf {

enum class FontFormat { kRaw, kPsf1, kPsf2, kBdf };

struct FontOrigin {
  FontFormat format = FontFormat::kRaw;
  bool gzipped = false;
  int half = 0;  // which 256 glyphs of a 512-glyph PSF
  // The file as read, unpacked; empty for a font that is not on the disk yet.
  std::vector<std::uint8_t> data;
  // The gzip member's header as read, written again on save.
  std::vector<std::uint8_t> gzipHeader;
  // The glyphs as read: a glyph still equal to its first form is written back as it was.
  GlyphFont asRead;
};

// The format a file name's ending names (.psf, .psfu, .bdf, any of them with .gz; anything
// else is a raw file).
FontOrigin OriginForName(const std::string& name);

enum class OpenResult { kOpened, kMissing, kRefused };

// Reads `name`; kMissing when there is no such file (nothing else is wrong), kRefused with
// the reason in `error` for a file that cannot be read or is no font kfdraw can edit.
OpenResult OpenFont(const std::string& name, int half, GlyphFont& font, FontOrigin& origin,
                    std::string& error);

// The bytes of the file that holds `font` in the origin's format.
bool EncodeFont(const GlyphFont& font, const FontOrigin& origin, std::vector<std::uint8_t>& bytes,
                std::string& error);

// Each format's own reading and writing, on unpacked bytes.
bool ReadRawFont(const std::vector<std::uint8_t>& data, GlyphFont& font, std::string& error);
bool ReadPsfFont(const std::vector<std::uint8_t>& data, int half, GlyphFont& font,
                 FontFormat& format, std::string& error);
bool ReadBdfFont(const std::vector<std::uint8_t>& data, GlyphFont& font, std::string& error);
std::vector<std::uint8_t> WriteRawFont(const GlyphFont& font);
std::vector<std::uint8_t> WriteNewPsfFont(const GlyphFont& font);
// Patches the glyphs into the PSF as read.
bool PatchPsfFont(const GlyphFont& font, const FontOrigin& origin, std::vector<std::uint8_t>& out,
                  std::string& error);
std::vector<std::uint8_t> WriteNewBdfFont(const GlyphFont& font);
// Rewrites only the characters whose glyphs changed; adds those the file did not have.
bool PatchBdfFont(const GlyphFont& font, const FontOrigin& origin, std::vector<std::uint8_t>& out,
                  std::string& error);

// gzip: the unpacked bytes and the member's header; and packing again behind a header.
bool IsGzip(const std::vector<std::uint8_t>& data);
bool Gunzip(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& data,
            std::vector<std::uint8_t>& header, std::string& error);
bool Gzip(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& header,
          std::vector<std::uint8_t>& packed, std::string& error);

}  // namespace kf
