// The video BIOS services and the adapter classification, as the programs call them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/adapter/adapter.h"
#include "platform/common/text_screen.h"

namespace kf {

enum DisplayType : int {
  kDisplayMonochrome = 0,
  kDisplayCga = 1,
  kDisplayMcga = 2,
  kDisplayEga = 3,
  kDisplayVga = 4,
  kDisplayPga = 5,
};

inline constexpr std::uint8_t kBlockSpecifierDual = 0x04;    // bit 3 set: font block 1
inline constexpr std::uint8_t kBlockSpecifierSingle = 0x00;  // block 0 for every cell
inline constexpr std::uint8_t kFontBlock1 = 1;

inline constexpr std::uint16_t kRomFont8x14 = 0x1111;
inline constexpr std::uint16_t kRomFont8x8 = 0x1112;
inline constexpr std::uint16_t kRomFont8x16 = 0x1114;

struct AdapterClass {
  int displayType = kDisplayCga;
  int rows = 25;
  bool tallMode = false;
};

// AX=1100h: glyphs 0 to count-1 of `table` become codes first to first+count-1 of `block`.
void LoadUserFont(Adapter& adapter, std::uint8_t block, std::uint8_t bytesPerGlyph,
                  std::uint16_t count, std::uint16_t first, const std::uint8_t* table,
                  std::size_t tableSize);
// AX=1103h.
void SetBlockSpecifier(Adapter& adapter, std::uint8_t specifier);
// AX=1111h, 1112h or 1114h into `block`, with recalculation of rows.
void LoadRomFont(Adapter& adapter, std::uint16_t function, std::uint8_t block);
// AH=01h.
void SetCursorShape(Adapter& adapter, std::uint8_t first, std::uint8_t last);
// AH=0Fh, AL bits 0-6; and AH.
std::uint8_t GetVideoMode(Adapter& adapter);
int GetVideoColumns(Adapter& adapter);
// AH=12h BL=20h.
void SelectAlternatePrintScreen(Adapter& adapter);
// Bit 0 of 0040:0087: set turns the BIOS's cursor emulation off.
void SetCursorEmulationOff(Adapter& adapter, bool off);

// Display type and row count from AX=1A00h, else AX=1200h BL=10h, for the given start mode.
AdapterClass ClassifyAdapter(Adapter& adapter, std::uint8_t startMode);

}  // namespace kf
