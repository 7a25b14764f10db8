// Where the card's picture goes in a window of any size: a 4:3 box, as on the monitor, with
// black bars, scaled nearest-neighbour. Plain arithmetic, kept apart from SDL for its tests.
#pragma once

namespace kf {

inline constexpr int kAspectWidth = 4;
inline constexpr int kAspectHeight = 3;

struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelBox&) const = default;
};

// The largest 4:3 box centred in the output.
inline PixelBox Letterbox(int outputWidth, int outputHeight) {
  PixelBox box{0, 0, outputWidth, outputHeight};
  if (outputWidth * kAspectHeight > outputHeight * kAspectWidth)
    box.width = outputHeight * kAspectWidth / kAspectHeight;
  else
    box.height = outputWidth * kAspectHeight / kAspectWidth;
  box.x = (outputWidth - box.width) / 2;
  box.y = (outputHeight - box.height) / 2;
  return box;
}

// Along one axis: the source pixel that output pixel `at` of a box `boxSize` long shows.
inline int SourcePixelOf(int at, int boxSize, int sourceSize) { return at * sourceSize / boxSize; }

// The first output pixel that shows source pixel `source` (or a later one), so that source
// pixels [a, b) are shown by output pixels [FirstOutputPixelOf(a), FirstOutputPixelOf(b)).
inline int FirstOutputPixelOf(int source, int boxSize, int sourceSize) {
  return (source * boxSize + sourceSize - 1) / sourceSize;
}

}  // namespace kf
