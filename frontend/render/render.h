// The card's picture: what the adapter's state looks like on the monitor, as an RGB frame.
// Colour text modes draw each cell's glyph from the font block that the character map select
// picks for attribute bit 3, in the default palette. Mode 7 (MDA, monochrome EGA, or a VGA
// switched to it) is an approximation of a monochrome monitor: grey and white on black,
// reverse video for background 7 with foreground 0, nothing for foreground and background 0,
// an underline on scan line 13 (or the cell's last) for foreground 1.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/adapter/adapter.h"

namespace kf {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The VGA DAC's power-on text colours, in attribute order (6 is brown, not dark yellow).
inline constexpr std::array<Rgb, 16> kDefaultPalette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

inline constexpr Rgb kMonoBlack{0x00, 0x00, 0x00};
inline constexpr Rgb kMonoNormal{0xAA, 0xAA, 0xAA};
inline constexpr Rgb kMonoBright{0xFF, 0xFF, 0xFF};
inline constexpr int kMonoUnderlineScanLine = 13;

// The card counts blink in frames: characters 16 on and 16 off, the cursor 8 and 8.
inline constexpr int kFramesPerSecond = 70;
inline constexpr int kCharacterBlinkFrames = 16;
inline constexpr int kCursorBlinkFrames = 8;

// Which half of each blink period a picture shows; true is the visible half.
struct BlinkPhase {
  bool characters = true;
  bool cursor = true;
  bool operator==(const BlinkPhase&) const = default;
};

BlinkPhase BlinkPhaseAt(std::chrono::milliseconds sinceStart);

// The phase with every part that cannot change the picture of this screen set to visible, so
// that a viewer compares it with the last drawn one and redraws only when the picture changes.
BlinkPhase VisibleEffectOf(const Adapter& adapter, BlinkPhase phase);

inline constexpr int kBytesPerPixel = 3;  // a Frame's red, green and blue

// Three bytes a pixel, rows top to bottom.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Rgb At(int x, int y) const;
  void Resize(int newWidth, int newHeight);
};

struct ScreenGeometry {
  int width = 0;   // pixels
  int height = 0;  // displayed scan lines
  int columns = 0;
  int rows = 0;        // text rows drawn, the last one possibly cut by the bottom
  int cellWidth = 0;   // 8 or 9 dots, doubled in 40-column modes
  int cellHeight = 0;  // the character height
  int dotWidth = 1;    // pixels per dot
};

ScreenGeometry GeometryOf(const Adapter& adapter);

// Draws into `frame`, resizing it to the screen; reusing one frame saves the allocation.
void RenderScreen(const Adapter& adapter, BlinkPhase phase, Frame& frame);
Frame RenderScreen(const Adapter& adapter, BlinkPhase phase = {});
// Redraws one cell of a frame already drawn from this screen: the cursor's blink changes no
// other. Draws the whole screen when `frame` does not fit it.
void RenderCell(const Adapter& adapter, BlinkPhase phase, int row, int col, Frame& frame);

// Each pixel as a `factor` x `factor` block.
Frame ScaleFrame(const Frame& frame, int factor);

// The frame of a screen of that geometry drawn again with each text cell `cellWidth` x
// `cellHeight` pixels (each pixel the nearest dot), cut after `rows` text rows: the card's
// picture laid over a terminal's text cells.
Frame FrameInCells(const Frame& frame, const ScreenGeometry& geometry, int cellWidth,
                   int cellHeight, int rows);

// Where the card's picture goes on a terminal that draws pictures: the canvas is what is sent,
// from the text area's top left.
struct PictureLayout {
  int scale = 1;     // terminal pixels per card pixel; 0: fitted to the cells by resampling
  int x = 0, y = 0;  // the picture's top left in the canvas
  int width = 0, height = 0;  // the canvas
  bool operator==(const PictureLayout&) const = default;
};

// Terminal cells of `cellWidth` x `cellHeight` pixels, `columns` x `rows` of them.
struct TerminalCells {
  int cellWidth = 0, cellHeight = 0;
  int columns = 0, rows = 0;
  bool operator==(const TerminalCells&) const = default;
};

inline constexpr int kMaxPictureScale = 8;

// Where each card cell is a whole number of terminal cells' pixels (the same number across
// and down), each card cell lies on a terminal cell at that scale. Elsewhere the picture keeps
// every pixel at the largest whole scale that fits the terminal, centred on a black canvas of
// the whole text area. `forcedScale` (1 to kMaxPictureScale; 0: none) takes the place of the
// largest that fits, and a picture that does not fit is cut at the right and the bottom.
// When not even scale 1 fits and none is forced, the picture is fitted to the card's cells on
// the terminal's cells (FrameInCells): every cell in its place, its pixels resampled.
// `textRows` is how many of the card's text rows are drawn.
PictureLayout LayOutPicture(const Frame& frame, const ScreenGeometry& geometry, int textRows,
                            const TerminalCells& cells, int forcedScale);

// The card cell (1-based) under the middle of terminal cell (col, row), 1-based, in a picture
// laid out as `layout` on `cells`: the same cell where each card cell lies on a terminal cell,
// another where the picture is centred at a scale of its own; false off the picture.
bool CardCellUnder(const PictureLayout& layout, const ScreenGeometry& geometry,
                   const TerminalCells& cells, int col, int row, int& cardCol, int& cardRow);

// The canvas that `layout` describes, in place of what `canvas` held.
void ComposePicture(const Frame& frame, const ScreenGeometry& geometry, int textRows,
                    const TerminalCells& cells, const PictureLayout& layout, Frame& canvas);

}  // namespace kf
