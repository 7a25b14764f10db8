// The text screen's shared vocabulary: attribute bits, the monochrome mode, glyph and font-file
// sizes, the code page 437 box-drawing characters and the mouse codes of the window kit's key read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kf {

// Attribute byte: bit 3 brightens the foreground (and picks font block 1 in dual mode); bit 7
// blinks the cell, or brightens the background while blinking is off (AX=1003h).
inline constexpr std::uint8_t kAttrIntensityBit = 0x08;
inline constexpr std::uint8_t kAttrBlinkBit = 0x80;

// Mode 7: the monochrome text mode, text memory at B000h, CRTC at 3B4h.
inline constexpr std::uint8_t kMonochromeMode = 7;

// A character set: 256 glyphs of 16 scan-line bytes; a font file holds exactly that.
inline constexpr int kGlyphCount = 256;
inline constexpr std::uint8_t kBytesPerGlyph = 16;
inline constexpr std::size_t kFontFileBytes = std::size_t{kGlyphCount} * kBytesPerGlyph;

// Pixel columns in a 9-dot cell, and the codes (the line-drawing characters) whose eighth column
// the VGA repeats in the ninth.
inline constexpr int kNineDotWidth = 9;
inline constexpr std::uint8_t kLineGraphicsFirst = 0xC0, kLineGraphicsLast = 0xDF;

// Frame characters of code page 437.
struct BoxChars {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, across, side;
};
inline constexpr BoxChars kBoxSingle{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};  // ┌┐└┘─│
inline constexpr BoxChars kBoxDouble{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};  // ╔╗╚╝═║
inline constexpr BoxChars kBoxDoubleAcross{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};  // ╒╕╘╛═│
inline constexpr BoxChars kBoxDoubleSides{0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};  // ╓╖╙╜─║

// Key codes the window kit's key read gives for mouse moves (one per cell) and button presses.
inline constexpr std::uint8_t kMouseUp = 128, kMouseDown = 129, kMouseLeft = 130, kMouseRight = 131,
                              kMouseRightButton = 132, kMouseLeftButton = 133;

}  // namespace kf
