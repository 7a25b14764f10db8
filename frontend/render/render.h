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

}  // namespace kf
