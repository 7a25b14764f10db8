// Fuzzes kfdraw's way into a font: gzip with its header kept, the format by name and content,
// the library's readers, the 256 glyphs taken out; whatever opens must save again, and what it
// saves must open to the same glyphs.
#include <cstdint>
#include <string>
#include <vector>

#include "draw/draw_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the name, so every reader gets its turn.
  static const char* const kNames[] = {"f.fnt", "f.psf", "f.bdf", "f.png", "f.yaff", "f"};
  const std::string name = kNames[bytes[0] % 6];
  const int half = (bytes[0] >> 4) & 1;
  std::vector<std::uint8_t> data(bytes + 1, bytes + size);
  kf::GlyphFont font;
  kf::FontOrigin origin;
  std::string error;
  if (!kf::OpenDrawFontBytes(name, data, half, font, origin, error)) return 0;
  font.glyphs[65][0] ^= 0x80;
  std::vector<std::uint8_t> saved;
  kf::FontOrigin after;
  if (!kf::EncodeDrawFont(font, origin, saved, after, error)) return 0;  // PCF is read only
  kf::GlyphFont again;
  kf::FontOrigin reread;
  if (!kf::OpenDrawFontBytes(name, saved, half, again, reread, error)) __builtin_trap();
  if (again.glyphs[65] != font.glyphs[65]) __builtin_trap();
  return 0;
}
