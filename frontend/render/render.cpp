#include "frontend/render/render.h"

#include <algorithm>

#include "video/video_services.h"

namespace kf {
namespace {

constexpr int kMaxScanLines = 480;
constexpr int kNarrowColumns = 40;  // 40-column modes draw every dot twice as wide

// How one cell is drawn, from its attribute.
struct CellLook {
  Rgb foreground;
  Rgb background;
  Rgb cursor;
  bool blinks = false;
  int underlineLine = -1;
};

bool IsMonochromeMode(const Adapter& adapter) { return adapter.VideoMode() == kMonochromeMode; }

CellLook ColourLook(std::uint8_t attr, bool blinkEnabled) {
  CellLook look;
  look.foreground = kDefaultPalette[attr & 0x0F];
  look.background = kDefaultPalette[blinkEnabled ? (attr >> 4) & 0x07 : attr >> 4];
  look.cursor = look.foreground;
  look.blinks = blinkEnabled && (attr & kAttrBlinkBit) != 0;
  return look;
}

CellLook MonochromeLook(std::uint8_t attr, bool blinkEnabled, int cellHeight) {
  const int foregroundBits = attr & 0x07;
  const int backgroundBits = (attr >> 4) & 0x07;
  const bool bright = (attr & kAttrIntensityBit) != 0;
  const bool brightBackground = !blinkEnabled && (attr & kAttrBlinkBit) != 0;
  CellLook look;
  look.foreground = kMonoBlack;
  look.background = kMonoBlack;
  if (foregroundBits == 0 && backgroundBits == 7) {
    look.background = brightBackground ? kMonoBright : kMonoNormal;
  } else if (foregroundBits != 0 || backgroundBits != 0) {
    look.foreground = bright ? kMonoBright : kMonoNormal;
  }
  if (foregroundBits == 1) look.underlineLine = std::min(kMonoUnderlineScanLine, cellHeight - 1);
  look.cursor = look.foreground == kMonoBlack ? kMonoNormal : look.foreground;
  look.blinks = blinkEnabled && (attr & kAttrBlinkBit) != 0;
  return look;
}

int DisplayedScanLines(const Adapter& adapter) {
  const int lines = adapter.State().displayedScanLines;
  return lines >= 1 && lines <= kMaxScanLines ? lines : adapter.Traits().scanLines;
}

struct CursorSpan {
  int row = -1, col = -1, start = 0, end = -1;
};

CursorSpan CursorToDraw(const Adapter& adapter, BlinkPhase phase) {
  CursorSpan span;
  if (!phase.cursor || !adapter.InScreen(adapter.CursorRow(), adapter.CursorCol())) return span;
  if (!adapter.VisibleCursorLines(span.start, span.end)) return span;
  span.row = adapter.CursorRow();
  span.col = adapter.CursorCol();
  return span;
}

void PutPixels(std::uint8_t*& out, Rgb colour, int count) {
  for (int i = 0; i < count; ++i) {
    *out++ = colour.r;
    *out++ = colour.g;
    *out++ = colour.b;
  }
}

// One scan line of a cell: the eight dots of a glyph row, then the 9th where the cell has one.
void PutGlyphLine(std::uint8_t*& out, unsigned bits, bool ninth, int dots, int dotWidth,
                  const CellLook& look) {
  for (int dot = 0; dot < dots; ++dot) {
    const bool lit = dot < 8 ? (bits >> (7 - dot) & 1) != 0 : ninth;
    PutPixels(out, lit ? look.foreground : look.background, dotWidth);
  }
}

void DrawCell(const Adapter& adapter, const ScreenGeometry& geometry, int row, int col,
              BlinkPhase phase, const CursorSpan& cursor, Frame& frame) {
  const std::uint8_t code = adapter.CharAt(row, col);
  const std::uint8_t attr = adapter.AttrAt(row, col);
  const CellLook look =
      IsMonochromeMode(adapter)
          ? MonochromeLook(attr, adapter.State().blinkEnabled != 0, geometry.cellHeight)
          : ColourLook(attr, adapter.State().blinkEnabled != 0);
  const std::size_t glyph =
      adapter.FontBlockBase(adapter.BlockForIntensity((attr & kAttrIntensityBit) != 0)) +
      code * kGlyphSlotBytes;
  const int dots = geometry.cellWidth / geometry.dotWidth;
  const bool ninthRepeatsEighth = dots == kNineDotWidth && adapter.State().lineGraphics != 0 &&
                                  code >= kLineGraphicsFirst && code <= kLineGraphicsLast;
  const bool foregroundShown = !look.blinks || phase.characters;
  const bool cursorHere = row == cursor.row && col == cursor.col;
  for (int line = 0; line < geometry.cellHeight; ++line) {
    const int y = row * geometry.cellHeight + line;
    if (y >= geometry.height) return;
    std::uint8_t* out = frame.rgb.data() + (static_cast<std::size_t>(y) * frame.width +
                                            static_cast<std::size_t>(col * geometry.cellWidth)) *
                                               kBytesPerPixel;
    if (cursorHere && line >= cursor.start && line <= cursor.end) {
      PutPixels(out, look.cursor, geometry.cellWidth);
      continue;
    }
    unsigned bits = adapter.Plane2(glyph + static_cast<std::size_t>(line));
    bool ninth = ninthRepeatsEighth && (bits & 1) != 0;
    if (line == look.underlineLine) {
      bits = 0xFF;
      ninth = true;
    }
    if (!foregroundShown) {
      bits = 0;
      ninth = false;
    }
    PutGlyphLine(out, bits, ninth, dots, geometry.dotWidth, look);
  }
}

}  // namespace

BlinkPhase BlinkPhaseAt(std::chrono::milliseconds sinceStart) {
  const long long frame = sinceStart.count() * kFramesPerSecond / 1000;
  return {(frame / kCharacterBlinkFrames) % 2 == 0, (frame / kCursorBlinkFrames) % 2 == 0};
}

BlinkPhase VisibleEffectOf(const Adapter& adapter, BlinkPhase phase) {
  BlinkPhase effect;
  effect.cursor = phase.cursor || CursorToDraw(adapter, BlinkPhase{}).row < 0;
  bool anyBlinking = false;
  if (adapter.State().blinkEnabled != 0) {
    for (int row = 0; row < adapter.TextRows() && !anyBlinking; ++row)
      for (int col = 0; col < adapter.Columns() && !anyBlinking; ++col)
        anyBlinking = (adapter.AttrAt(row, col) & kAttrBlinkBit) != 0;
  }
  effect.characters = phase.characters || !anyBlinking;
  return effect;
}

Rgb Frame::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const std::size_t at =
      (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * kBytesPerPixel;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

void Frame::Resize(int newWidth, int newHeight) {
  width = std::max(newWidth, 0);
  height = std::max(newHeight, 0);
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel);
}

ScreenGeometry GeometryOf(const Adapter& adapter) {
  ScreenGeometry geometry;
  geometry.columns = adapter.Columns();
  geometry.dotWidth = geometry.columns <= kNarrowColumns ? 2 : 1;
  geometry.cellWidth = adapter.Traits().cellWidth * geometry.dotWidth;
  geometry.cellHeight = adapter.CharHeight();
  geometry.width = geometry.columns * geometry.cellWidth;
  geometry.height = DisplayedScanLines(adapter);
  const int rowsThatFit = (geometry.height + geometry.cellHeight - 1) / geometry.cellHeight;
  geometry.rows = std::min(adapter.TextRows(), rowsThatFit);
  return geometry;
}

void RenderScreen(const Adapter& adapter, BlinkPhase phase, Frame& frame) {
  const ScreenGeometry geometry = GeometryOf(adapter);
  frame.Resize(geometry.width, geometry.height);
  std::fill(frame.rgb.begin(), frame.rgb.end(),
            std::uint8_t{0});  // lines below the last row stay dark
  const CursorSpan cursor = CursorToDraw(adapter, phase);
  for (int row = 0; row < geometry.rows; ++row)
    for (int col = 0; col < geometry.columns; ++col)
      DrawCell(adapter, geometry, row, col, phase, cursor, frame);
}

void RenderCell(const Adapter& adapter, BlinkPhase phase, int row, int col, Frame& frame) {
  const ScreenGeometry geometry = GeometryOf(adapter);
  if (frame.width != geometry.width || frame.height != geometry.height)
    return RenderScreen(adapter, phase, frame);
  if (row < 0 || col < 0 || row >= geometry.rows || col >= geometry.columns) return;
  DrawCell(adapter, geometry, row, col, phase, CursorToDraw(adapter, phase), frame);
}

Frame RenderScreen(const Adapter& adapter, BlinkPhase phase) {
  Frame frame;
  RenderScreen(adapter, phase, frame);
  return frame;
}

Frame ScaleFrame(const Frame& frame, int factor) {
  if (factor <= 1) return frame;
  Frame scaled;
  scaled.Resize(frame.width * factor, frame.height * factor);
  std::uint8_t* out = scaled.rgb.data();
  const std::size_t scaledRowBytes = static_cast<std::size_t>(scaled.width) * kBytesPerPixel;
  for (int y = 0; y < frame.height; ++y) {
    std::uint8_t* rowStart = out;
    for (int x = 0; x < frame.width; ++x) PutPixels(out, frame.At(x, y), factor);
    for (int copy = 1; copy < factor; ++copy) {
      std::copy(rowStart, rowStart + scaledRowBytes, out);
      out += scaledRowBytes;
    }
  }
  return scaled;
}

Frame FrameInCells(const Frame& frame, const ScreenGeometry& geometry, int cellWidth,
                   int cellHeight, int rows) {
  Frame fitted;
  if (cellWidth < 1 || cellHeight < 1 || geometry.cellWidth < 1 || geometry.cellHeight < 1)
    return fitted;
  const long width = static_cast<long>(geometry.columns) * cellWidth;
  const long height = std::min(static_cast<long>(rows) * cellHeight,
                               static_cast<long>(frame.height) * cellHeight / geometry.cellHeight);
  fitted.Resize(static_cast<int>(std::min(
                    width, static_cast<long>(frame.width) * cellWidth / geometry.cellWidth)),
                static_cast<int>(std::max(height, 0L)));
  // Which source column each output column takes, worked out once for all rows.
  std::vector<int> sourceX(static_cast<std::size_t>(fitted.width));
  for (int x = 0; x < fitted.width; ++x)
    sourceX[static_cast<std::size_t>(x)] =
        static_cast<int>(static_cast<long>(x) * geometry.cellWidth / cellWidth);
  std::uint8_t* out = fitted.rgb.data();
  for (int y = 0; y < fitted.height; ++y) {
    const int sourceY = static_cast<int>(static_cast<long>(y) * geometry.cellHeight / cellHeight);
    const std::uint8_t* line =
        frame.rgb.data() + static_cast<std::size_t>(sourceY) * frame.width * kBytesPerPixel;
    for (int x : sourceX) {
      const std::uint8_t* pixel = line + static_cast<std::size_t>(x) * kBytesPerPixel;
      out = std::copy(pixel, pixel + kBytesPerPixel, out);
    }
  }
  return fitted;
}

namespace {

// The card's picture cut after its text rows.
int PictureHeight(const Frame& frame, const ScreenGeometry& geometry, int textRows) {
  return std::min(frame.height, textRows * geometry.cellHeight);
}

// The scale at which each card cell is exactly a terminal cell, or 0.
int CellMultiple(const ScreenGeometry& geometry, const TerminalCells& cells) {
  if (geometry.cellWidth < 1 || geometry.cellHeight < 1) return 0;
  if (cells.cellWidth % geometry.cellWidth != 0 || cells.cellHeight % geometry.cellHeight != 0)
    return 0;
  const int across = cells.cellWidth / geometry.cellWidth;
  return across == cells.cellHeight / geometry.cellHeight ? across : 0;
}

// Each pixel of the picture as a `scale` x `scale` block at (x, y) of the canvas, cut at its
// edges.
void PutScaled(const Frame& frame, int pictureHeight, int scale, int x, int y, Frame& canvas) {
  const int width = std::min(frame.width * scale, canvas.width - x);
  const int height = std::min(pictureHeight * scale, canvas.height - y);
  if (width <= 0 || height <= 0) return;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
  for (int row = 0; row < height; ++row) {
    std::uint8_t* out = canvas.rgb.data() + (static_cast<std::size_t>(y + row) *
                                                 static_cast<std::size_t>(canvas.width) +
                                             static_cast<std::size_t>(x)) *
                                                kBytesPerPixel;
    if (row % scale != 0) {  // the same as the row above
      std::copy(out - static_cast<std::size_t>(canvas.width) * kBytesPerPixel,
                out - static_cast<std::size_t>(canvas.width) * kBytesPerPixel + rowBytes, out);
      continue;
    }
    const std::uint8_t* in =
        frame.rgb.data() + static_cast<std::size_t>(row / scale) * frame.width * kBytesPerPixel;
    for (int column = 0; column < width; ++column) {
      const std::uint8_t* pixel = in + static_cast<std::size_t>(column / scale) * kBytesPerPixel;
      out = std::copy(pixel, pixel + kBytesPerPixel, out);
    }
  }
}

}  // namespace

PictureLayout LayOutPicture(const Frame& frame, const ScreenGeometry& geometry, int textRows,
                            const TerminalCells& cells, int forcedScale) {
  PictureLayout layout;
  const int pictureWidth = frame.width, pictureHeight = PictureHeight(frame, geometry, textRows);
  const int multiple = CellMultiple(geometry, cells);
  if (multiple > 0 && (forcedScale == 0 || forcedScale == multiple)) {
    layout.scale = multiple;
    layout.width = pictureWidth * multiple;
    layout.height = pictureHeight * multiple;
    return layout;
  }
  const long areaWidth = static_cast<long>(cells.columns) * cells.cellWidth;
  const long areaHeight = static_cast<long>(cells.rows) * cells.cellHeight;
  int scale = forcedScale;
  if (scale == 0 && pictureWidth > 0 && pictureHeight > 0)
    scale = static_cast<int>(std::min({areaWidth / pictureWidth, areaHeight / pictureHeight,
                                       static_cast<long>(kMaxPictureScale)}));
  if (scale < 1) {
    const Frame fitted = FrameInCells(frame, geometry, cells.cellWidth, cells.cellHeight, textRows);
    layout.scale = 0;
    layout.width = fitted.width;
    layout.height = fitted.height;
    return layout;
  }
  layout.scale = scale;
  layout.width = static_cast<int>(areaWidth);
  layout.height = static_cast<int>(areaHeight);
  layout.x =
      static_cast<int>(std::max(0L, (areaWidth - static_cast<long>(pictureWidth) * scale) / 2));
  layout.y =
      static_cast<int>(std::max(0L, (areaHeight - static_cast<long>(pictureHeight) * scale) / 2));
  return layout;
}

bool CardCellUnder(const PictureLayout& layout, const ScreenGeometry& geometry,
                   const TerminalCells& cells, int col, int row, int& cardCol, int& cardRow) {
  if (layout.scale == 0) {  // resampled: each card cell on a terminal cell
    cardCol = col;
    cardRow = row;
  } else {
    const long x = (col - 1L) * cells.cellWidth + cells.cellWidth / 2 - layout.x;
    const long y = (row - 1L) * cells.cellHeight + cells.cellHeight / 2 - layout.y;
    if (x < 0 || y < 0 || geometry.cellWidth < 1 || geometry.cellHeight < 1) return false;
    cardCol = static_cast<int>(x / (static_cast<long>(layout.scale) * geometry.cellWidth)) + 1;
    cardRow = static_cast<int>(y / (static_cast<long>(layout.scale) * geometry.cellHeight)) + 1;
  }
  return cardCol >= 1 && cardRow >= 1 && cardCol <= geometry.columns && cardRow <= geometry.rows;
}

void ComposePicture(const Frame& frame, const ScreenGeometry& geometry, int textRows,
                    const TerminalCells& cells, const PictureLayout& layout, Frame& canvas) {
  if (layout.scale == 0) {
    canvas = FrameInCells(frame, geometry, cells.cellWidth, cells.cellHeight, textRows);
    return;
  }
  canvas.Resize(layout.width, layout.height);
  std::fill(canvas.rgb.begin(), canvas.rgb.end(), std::uint8_t{0});
  PutScaled(frame, PictureHeight(frame, geometry, textRows), layout.scale, layout.x, layout.y,
            canvas);
}

}  // namespace kf
