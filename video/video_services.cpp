/*
 * Turns typed calls into video BIOS requests: most functions fill a Registers, issue Int10 and,
 * where there is an answer, read it back from the same registers. Cursor emulation and the row
 * count go through the BIOS data area instead. ClassifyAdapter combines both routes, trying the
 * display combination call first and the older EGA query only when that gives no known display.
 */
#include "video/video_services.h"

#include "platform/adapter/bios.h"

namespace kf {
namespace {

constexpr std::uint8_t kDisplayCombinationSupported = 0x1A;
constexpr std::uint16_t kNoEgaAnswer = 0xFFFF;

// The display combination code of the active display as a display type, or -1 for none.
int DisplayTypeOfCode(std::uint8_t code) {
  switch (code) {
    case 0x01:
      return kDisplayMonochrome;
    case 0x02:
      return kDisplayCga;
    case 0x04:
    case 0x05:
      return kDisplayEga;
    case 0x06:
      return kDisplayPga;
    case 0x07:
    case 0x08:
      return kDisplayVga;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      return kDisplayMcga;
    default:
      return -1;
  }
}

// The byte holds the last row's index, so 24 means 25 rows.
int RowsFromBios(Adapter& adapter) { return adapter.Bda8(kBdaRowsMinusOne) + 1; }

}  // namespace

void LoadUserFont(Adapter& adapter, std::uint8_t block, std::uint8_t bytesPerGlyph,
                  std::uint16_t count, std::uint16_t first, const std::uint8_t* table,
                  std::size_t tableSize) {
  Registers regs;
  regs.ax = 0x1100;
  regs.bx = Registers::Pair(bytesPerGlyph, block);
  regs.cx = count;
  regs.dx = first;
  regs.esbp = table;
  regs.esbpSize = tableSize;
  Int10(adapter, regs);
}

void SetBlockSpecifier(Adapter& adapter, std::uint8_t specifier) {
  Registers regs;
  regs.ax = 0x1103;
  regs.bx = specifier;
  Int10(adapter, regs);
}

void LoadRomFont(Adapter& adapter, std::uint16_t function, std::uint8_t block) {
  Registers regs;
  regs.ax = function;
  regs.bx = block;
  Int10(adapter, regs);
}

void SetCursorShape(Adapter& adapter, std::uint8_t first, std::uint8_t last) {
  Registers regs;
  regs.ax = 0x0100;
  regs.cx = Registers::Pair(first, last);
  Int10(adapter, regs);
}

std::uint8_t GetVideoMode(Adapter& adapter) {
  Registers regs;
  regs.ax = 0x0F00;
  Int10(adapter, regs);
  // Bit 7 only records that the mode was set without clearing the screen, so 0x83 is still mode 3.
  return regs.al() & 0x7F;
}

int GetVideoColumns(Adapter& adapter) {
  Registers regs;
  regs.ax = 0x0F00;
  Int10(adapter, regs);
  return regs.ah();
}

void SelectAlternatePrintScreen(Adapter& adapter) {
  Registers regs;
  regs.ax = 0x1200;
  regs.bx = 0x0020;
  Int10(adapter, regs);
}

void SetCursorEmulationOff(Adapter& adapter, bool off) {
  // Held over the read and the write back, so the other bits of the byte are not lost to a change
  // made in between.
  CardAccess whole(adapter);
  std::uint8_t control = adapter.Bda8(kBdaVideoControl);
  control = off ? (control | kNoCursorEmulationBit) : (control & ~kNoCursorEmulationBit);
  adapter.SetBda8(kBdaVideoControl, control);
}

AdapterClass ClassifyAdapter(Adapter& adapter, std::uint8_t startMode) {
  CardAccess whole(adapter);  // the answers and the row byte from one state of the card
  AdapterClass result;
  const bool mono = startMode == kMonochromeMode;

  Registers dcc;
  dcc.ax = 0x1A00;
  Int10(adapter, dcc);
  const int fromCode = dcc.al() == kDisplayCombinationSupported ? DisplayTypeOfCode(dcc.bl()) : -1;
  if (fromCode >= 0) {
    result.displayType = fromCode;
    result.rows = RowsFromBios(adapter);
  } else {
    Registers ega;
    ega.ax = 0x1200;
    ega.bx = 0xFF10;
    // A BIOS without this call leaves CX as it was, so finding the preset value again means no EGA
    // answered.
    ega.cx = kNoEgaAnswer;
    Int10(adapter, ega);
    if (ega.cx == kNoEgaAnswer || ega.bh() > 1) {
      result.displayType = mono ? kDisplayMonochrome : kDisplayCga;
    } else if (ega.bh() == 0) {
      result.displayType = mono ? kDisplayMonochrome : kDisplayEga;
    } else {
      // BH = 1 is an EGA set up for monochrome. A colour start mode then means that another card
      // drives the active display, hence CGA; BH = 0 with a monochrome start mode is the reverse
      // case.
      result.displayType = mono ? kDisplayEga : kDisplayCga;
    }
    // Other types on this path keep the default of 25 rows.
    if (result.displayType == kDisplayEga) result.rows = RowsFromBios(adapter);
  }
  result.tallMode = result.rows == 43 || result.rows == 50;
  return result;
}

}  // namespace kf
