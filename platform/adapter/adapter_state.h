// The emulated card's whole state as one plain record. It is the content of the adapter file
// (mapped by several programs at once), so it holds no pointers and only fixed-size fields.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kf {

inline constexpr char kAdapterMagic[8] = {'K', 'F', 'A', 'D', 'A', 'P', 'T', 'R'};
inline constexpr std::uint32_t kAdapterVersion = 2;

inline constexpr std::size_t kPlane2Size = 0x10000;     // character generator, 64 KB
inline constexpr std::size_t kTextMemorySize = 0x8000;  // text video memory, 32 KB
inline constexpr std::size_t kBiosDataSize = 0x100;     // segment 0040h
inline constexpr std::size_t kGlyphSlotBytes = 32;

enum class AdapterKind : std::uint8_t { kVga, kEga, kEgaMono, kMcga, kCga, kMda, kLegacy };
inline constexpr int kAdapterKindCount = 7;

// BIOS data area offsets within segment 0040h, as the IBM EGA/VGA BIOS lays them out (Ralf
// Brown's Interrupt List, MEMORY.LST "BIOS data area").
inline constexpr std::size_t kBdaVideoMode = 0x49;
inline constexpr std::size_t kBdaColumns = 0x4A;      // word
inline constexpr std::size_t kBdaPageSize = 0x4C;     // word: bytes of one page
inline constexpr std::size_t kBdaPageStart = 0x4E;    // word: offset of the page shown
inline constexpr std::size_t kBdaCursorPos = 0x50;    // 8 words, one a page: column, row
inline constexpr std::size_t kBdaCursorShape = 0x60;  // word: end line, start line
inline constexpr std::size_t kBdaActivePage = 0x62;
inline constexpr std::size_t kBdaCrtcPort = 0x63;     // word: 3D4h colour, 3B4h monochrome
inline constexpr std::size_t kBdaModeControl = 0x65;  // the CGA/MDA mode control register
inline constexpr std::size_t kBdaRowsMinusOne = 0x84;
inline constexpr std::size_t kBdaCharHeight = 0x85;    // word
inline constexpr std::size_t kBdaVideoControl = 0x87;  // bit 0 set: no cursor emulation
inline constexpr std::size_t kBdaSwitches = 0x88;      // EGA feature bits and switches
inline constexpr std::size_t kBdaVgaFlags = 0x89;
inline constexpr std::size_t kBdaDccIndex = 0x8A;
inline constexpr int kBdaCursorPages = 8;

inline constexpr std::uint8_t kNoCursorEmulationBit = 0x01;

struct AdapterState {
  char magic[8];
  std::uint32_t version;
  std::uint32_t size;           // sizeof(AdapterState), a check against a foreign layout
  std::uint32_t generation;     // bumped on every change, so a viewer redraws only on change
  std::uint8_t kind;            // AdapterKind
  std::uint8_t charMapSelect;   // sequencer register 3
  std::uint8_t cursorStartReg;  // CRTC 0Ah: start line, bit 5 turns the cursor off
  std::uint8_t cursorEndReg;    // CRTC 0Bh
  std::uint8_t charHeight;      // CRTC 09h + 1: scan lines per character row
  std::uint8_t lineGraphics;    // 9th dot repeats the 8th for C0h-DFh
  std::uint8_t blinkEnabled;    // attribute bit 7 blinks instead of brightening the background
  std::uint8_t printScreenAllRows;
  std::uint16_t displayedScanLines;  // 200, 350 or 400
  std::uint16_t verticalDisplayEnd;  // last displayed scan line
  // The lock that keeps programs' services apart: its holder, and the word waited on (0 free,
  // else held; 2: with waiters). The holder is the process id in the low half and its start
  // time in the high half, so a waiter can tell the holder from a process that died and from
  // another process that now has its id; 0 while free or just being taken.
  std::uint64_t lockHolder;
  std::uint32_t lockWord;
  std::uint8_t reserved[32];
  std::uint8_t plane2[kPlane2Size];
  std::uint8_t text[kTextMemorySize];
  std::uint8_t bda[kBiosDataSize];
};

}  // namespace kf
