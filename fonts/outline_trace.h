// Outlines that follow a bitmap's pixel boundaries exactly, for TrueType glyphs.
#pragma once

#include <cstdint>
#include <vector>

namespace kf::fonts {

// A glyph's pixels: `width` x `height`, row 0 at the top, non-zero for ink.
struct PixelGrid {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> ink;  // width * height, row by row
  bool At(int col, int row) const {
    return col >= 0 && row >= 0 && col < width && row < height &&
           ink[static_cast<std::size_t>(row) * width + col] != 0;
  }
};

// A corner of the pixel grid, in pixels: x to the right from the left edge, y upwards from the
// bottom edge.
struct GridPoint {
  int x = 0;
  int y = 0;
  bool operator==(const GridPoint&) const = default;
};

// A closed contour of corners, no two consecutive ones on one line. Outer contours go
// clockwise with y upwards (ink on the right, as TrueType wants), holes the other way.
using Contour = std::vector<GridPoint>;

// Each shape of edge-connected ink gives its outer contour and then its holes; shapes come
// in reading order of their top-left pixel. Diagonal neighbours are separate shapes, and no
// contour crosses another, so the area inside is the ink and nothing is covered twice.
std::vector<Contour> TraceOutlines(const PixelGrid& grid);

}  // namespace kf::fonts
