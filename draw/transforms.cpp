#include "draw/transforms.h"

namespace kf {

Glyph Trimmed(const Glyph& glyph, GlyphShape shape) {
  Glyph out{};
  for (int row = 0; row < shape.height; ++row)
    out[row] = static_cast<std::uint8_t>(glyph[row] & RowMask(shape.width));
  return out;
}

Glyph ShiftedUp(const Glyph& glyph, GlyphShape shape) {
  Glyph out{};
  for (int row = 0; row + 1 < shape.height; ++row) out[row] = glyph[row + 1];
  return Trimmed(out, shape);
}

Glyph ShiftedDown(const Glyph& glyph, GlyphShape shape) {
  Glyph out{};
  for (int row = 1; row < shape.height; ++row) out[row] = glyph[row - 1];
  return Trimmed(out, shape);
}

Glyph ShiftedLeft(const Glyph& glyph, GlyphShape shape) {
  Glyph out{};
  for (int row = 0; row < shape.height; ++row)
    out[row] = static_cast<std::uint8_t>(glyph[row] << 1);
  return Trimmed(out, shape);
}

Glyph ShiftedRight(const Glyph& glyph, GlyphShape shape) {
  Glyph out = Trimmed(glyph, shape);
  for (int row = 0; row < shape.height; ++row) out[row] = static_cast<std::uint8_t>(out[row] >> 1);
  return Trimmed(out, shape);
}

Glyph MirroredLeftRight(const Glyph& glyph, GlyphShape shape) {
  Glyph out{};
  for (int row = 0; row < shape.height; ++row)
    for (int col = 1; col <= shape.width; ++col)
      if (glyph[row] & PixelBit(col)) out[row] |= PixelBit(shape.width + 1 - col);
  return out;
}

Glyph MirroredTopBottom(const Glyph& glyph, GlyphShape shape) {
  Glyph out{};
  for (int row = 0; row < shape.height; ++row) out[row] = glyph[shape.height - 1 - row];
  return Trimmed(out, shape);
}

Glyph Inverted(const Glyph& glyph, GlyphShape shape) {
  Glyph out{};
  for (int row = 0; row < shape.height; ++row) out[row] = static_cast<std::uint8_t>(~glyph[row]);
  return Trimmed(out, shape);
}

Glyph Filled(GlyphShape shape) { return Inverted(Glyph{}, shape); }

Glyph Cleared() { return Glyph{}; }

// The pixel at (row, col) of the turned glyph is the one at (n - 1 - col, row) of the glyph.
bool RotatedClockwise(const Glyph& glyph, GlyphShape shape, Glyph& turned) {
  if (shape.height != shape.width) return false;
  const int n = shape.height;
  Glyph out{};
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col)
      if (glyph[n - 1 - col] & PixelBit(row + 1)) out[row] |= PixelBit(col + 1);
  turned = out;
  return true;
}

}  // namespace kf

namespace kf {

Glyph Bolded(const Glyph& glyph, GlyphShape shape) {
  Glyph out = Trimmed(glyph, shape);
  for (int row = 0; row < shape.height; ++row)
    out[row] = static_cast<std::uint8_t>(out[row] | (out[row] >> 1));
  return Trimmed(out, shape);
}

// A pixel ends a run of two or more when its left neighbour (the bit above) is set and its
// right one (the bit below) is not.
Glyph Thinned(const Glyph& glyph, GlyphShape shape) {
  Glyph out = Trimmed(glyph, shape);
  for (int row = 0; row < shape.height; ++row) {
    const unsigned bits = out[row];
    const unsigned lastOfRun = bits & (bits >> 1) & ~(bits << 1);
    out[row] = static_cast<std::uint8_t>(bits & ~lastOfRun);
  }
  return out;
}

Glyph Slanted(const Glyph& glyph, GlyphShape shape, int rowsPerColumn, int baseline) {
  Glyph out{};
  for (int row = 1; row <= shape.height; ++row) {
    const int up = baseline - row;
    // Rounded down, so the rows under the baseline lean the other way.
    const int shift = up >= 0 ? up / rowsPerColumn : -((-up + rowsPerColumn - 1) / rowsPerColumn);
    const unsigned bits = glyph[row - 1];
    out[row - 1] =
        static_cast<std::uint8_t>(shift >= 0 ? (bits >> shift) : ((bits << -shift) & 0xFFu));
  }
  return Trimmed(out, shape);
}

}  // namespace kf
