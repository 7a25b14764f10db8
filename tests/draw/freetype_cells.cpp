// Prints every character of a bitmap font as FreeType gives it: its code, its advance and
// its cell (the font's ascent plus descent rows, '@' ink and '.' paper, as wide as the
// advance), so two fonts can be compared glyph by glyph with diff.
// Usage: freetype_cells FONT
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: freetype_cells FONT\n");
    return 2;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
      face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0) {
    std::fprintf(stderr, "freetype_cells: FreeType cannot read %s\n", argv[1]);
    return 1;
  }
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int rows = ascent - static_cast<int>(face->size->metrics.descender >> 6);
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
       code = FT_Get_Next_Char(face, code, &index)) {
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const int advance = static_cast<int>(slot->advance.x >> 6);
    std::printf("U+%04lX advance %d\n", code, advance);
    std::vector<std::string> cell(static_cast<std::size_t>(rows),
                                  std::string(static_cast<std::size_t>(advance), '.'));
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned y = 0; y < bitmap.rows; ++y)
      for (unsigned x = 0; x < bitmap.width; ++x) {
        const int row = ascent - slot->bitmap_top + static_cast<int>(y);
        const int col = slot->bitmap_left + static_cast<int>(x);
        const bool ink = (bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x / 8] &
                          (0x80u >> (x % 8))) != 0;
        if (row < 0 || row >= rows || col < 0 || col >= advance) {
          if (ink) std::printf("  ink outside the cell at %d,%d\n", row, col);
          continue;
        }
        if (ink) cell[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = '@';
      }
    for (const std::string& line : cell) std::printf("  %s\n", line.c_str());
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
