// Build-time tool: finds the 8x8, 8x14 and 8x16 fonts in a VGA BIOS image and writes them as a
// C++ source file, so no font data lives in the repository.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t k8x8Bytes = 256 * 8;
constexpr std::size_t k8x14Bytes = 256 * 14;
constexpr std::size_t k8x16Bytes = 256 * 16;
// Glyph 0 is blank; glyph 1 is the smiley.
constexpr unsigned char kSignature[16] = {0,    0,    0,    0,    0,    0,    0,    0,
                                          0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E};

bool ValidImage(const std::vector<unsigned char>& image) {
  if (image.size() < 512 || image[0] != 0x55 || image[1] != 0xAA) return false;
  if (static_cast<std::size_t>(image[2]) * 512 != image.size()) return false;
  unsigned sum = 0;
  for (unsigned char b : image) sum += b;
  return sum % 256 == 0;
}

long FindFonts(const std::vector<unsigned char>& image) {
  const std::size_t need = k8x8Bytes + k8x14Bytes + k8x16Bytes;
  for (std::size_t at = 0; at + need <= image.size(); ++at) {
    bool match = true;
    for (std::size_t i = 0; i < sizeof kSignature && match; ++i)
      match = image[at + i] == kSignature[i];
    if (!match) continue;
    // The smiley of the 8x14 and 8x16 fonts starts with a blank row, then 7Eh.
    if (image[at + k8x8Bytes + 14 + 2] == 0x7E &&
        image[at + k8x8Bytes + k8x14Bytes + 16 + 2] == 0x7E)
      return static_cast<long>(at);
  }
  return -1;
}

void WriteArray(std::FILE* out, const char* name, const unsigned char* data, std::size_t size) {
  std::fprintf(out, "extern const std::uint8_t %s[%zu] = {", name, size);
  for (std::size_t i = 0; i < size; ++i)
    std::fprintf(out, "%s0x%02X,", i % 16 == 0 ? "\n" : "", data[i]);
  std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: romfont_extract VGABIOS.bin OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> image((std::istreambuf_iterator<char>(in)), {});
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "romfont_extract: cannot read %s\n", argv[1]);
    return 1;
  }
  if (!ValidImage(image)) {
    std::fprintf(stderr, "romfont_extract: %s is not a valid VGA BIOS image\n", argv[1]);
    return 1;
  }
  long at = FindFonts(image);
  if (at < 0) {
    std::fprintf(stderr, "romfont_extract: no 8x8/8x14/8x16 font found in %s\n", argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::fprintf(stderr, "romfont_extract: cannot write %s\n", argv[2]);
    return 1;
  }
  const unsigned char* base = image.data() + at;
  std::fprintf(out, "// Generated from %s; do not edit.\n#include <cstdint>\nnamespace kf {\n",
               argv[1]);
  std::fprintf(out, "extern const std::uint16_t kRomFontsOffset = 0x%04lX;\n", at);
  WriteArray(out, "kRomGlyphs8x8", base, k8x8Bytes);
  WriteArray(out, "kRomGlyphs8x14", base + k8x8Bytes, k8x14Bytes);
  WriteArray(out, "kRomGlyphs8x16", base + k8x8Bytes + k8x14Bytes, k8x16Bytes);
  std::fprintf(out, "}  // namespace kf\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
