// Dispatch by function number, then the BIOS work of each call done through the card's
// interface; each kind of card answers only the calls its BIOS has.
#include "platform/adapter/bios.h"

#include <algorithm>
#include <cstring>

#include "platform/adapter/rom_fonts.h"
#include "platform/common/text_screen.h"

namespace kf {
namespace {

constexpr int kPowerOnRows = 25;
constexpr int kWideColumns = 80, kNarrowColumns = 40;  // modes 2, 3, 7 and modes 0, 1
constexpr std::uint8_t kColourMode = 3;
constexpr std::uint8_t kLastCgaTextMode = 3;
constexpr std::uint8_t kModeNumberBits = 0x7F;  // AL bit 7 asks to keep video memory
constexpr std::uint16_t kColourCrtcPort = 0x3D4, kMonoCrtcPort = 0x3B4;
// 80x25 text with video enabled and blink (bits 0, 3, 5): the value the BIOS leaves for the
// CGA mode control register in modes 2-3, and the MDA's for mode 7.
constexpr std::uint8_t kTextModeControl = 0x29;
// 0040:0087 at power-on: bits 6-5 = 11b, 256 KB of video memory; bit 3 clear, this adapter is
// the active display; bit 0 clear, cursor emulation on.
constexpr std::uint8_t kVideoControlPowerOn = 0x60;
// 0040:0088 at power-on: the EGA's configuration switches 1001b, an enhanced colour display in
// its 80x25 high-resolution mode (what AH=12h BL=10h reports in CL).
constexpr std::uint8_t kSwitchesPowerOn = 0x09;
constexpr std::uint16_t kPageRounding = 256;  // page sizes are whole 256-byte units
constexpr std::uint8_t kColourCursorStart = 0x06, kColourCursorEnd = 0x07;
constexpr std::uint8_t kMonoCursorStart = 0x0B, kMonoCursorEnd = 0x0C;
constexpr std::uint8_t kCursorOffBits = 0x60;   // CH bits 6-5
constexpr std::uint8_t kCursorOffValue = 0x20;  // 01b: no cursor
constexpr std::uint8_t kCursorLineMask = 0x1F;
constexpr std::uint8_t kCrtcCursorDisable = 0x20;  // CRTC 0Ah bit 5
constexpr std::uint8_t kDisplayCombinationSupported = 0x1A;
constexpr std::uint8_t kEgaInfoMemory256K = 0x03;
constexpr std::uint16_t kRomSegment = 0xC000;
constexpr std::size_t kUpperHalfGlyphs = 128;

// AX=1130h: BH selects the font whose address comes back in ES:BP.
enum FontPointer : std::uint8_t {
  kFont8x14 = 2,
  kFont8x8 = 3,       // the whole 8x8 font, codes 0-255
  kFont8x8Upper = 4,  // its codes 128-255 (the CGA's INT 1Fh table)
  kFont8x16 = 6,
};

bool IsEgaClass(const KindTraits& traits) { return traits.answersEgaInfo || traits.fontServices; }

bool ModeAllowed(const KindTraits& traits, AdapterKind kind, std::uint8_t mode) {
  if (mode == kMonochromeMode)
    return traits.monochrome || kind == AdapterKind::kVga || kind == AdapterKind::kLegacy;
  return mode <= kLastCgaTextMode && !traits.monochrome;
}

std::uint16_t PageSize(int rows, int columns) {
  const int bytes = rows * columns * 2;
  return static_cast<std::uint16_t>((bytes + kPageRounding - 1) / kPageRounding * kPageRounding);
}

// CGA-style cursor lines (for an 8-line cell) as an IBM VGA BIOS maps them to the cell height.
void TranslateVgaCursor(int height, int& start, int& end) {
  const int last = height - 1;
  if (end < start) {
    if (end == 0) return;
    start = end;
    end = last;
    return;
  }
  const bool alreadyFits = start == last - 1 && end == last;
  if (alreadyFits || end <= 3) return;
  if (start + 2 < end) {
    if (start > 2) start = (last + 1) / 2;  // half block
    end = last;                             // else a full block from `start`
    return;
  }
  // An underline: keep its thickness, move it to the bottom of the cell.
  start = start - end + last;
  end = last;
  // In cells of 14 lines or more the IBM BIOS keeps the bottom line clear: 0607h becomes
  // 0Bh-0Ch at height 14 and 0Dh-0Eh at 16, but stays 6-7 at 8.
  if (last > 12) {
    --start;
    --end;
  }
}

// The EGA BIOS adds 5 to lines above 4 whatever the height (its fault in 43 rows).
void TranslateEgaCursor(int& start, int& end) {
  if (start > 4) start += 5;
  if (end > 4) end += 5;
}

void WriteRomFont(Adapter& adapter, int block, int height) {
  const std::uint8_t* font = RomFontFor(height);
  const std::size_t base = adapter.FontBlockBase(block);
  const auto rows = static_cast<std::size_t>(height);
  for (std::size_t code = 0; code < std::size_t{kGlyphCount}; ++code)
    adapter.WritePlane2(base + code * kGlyphSlotBytes, font + code * rows, rows);
}

// Rows, page size and cursor for a new character height, as the ROM font loads leave them.
void Recalculate(Adapter& adapter, int height) {
  const int rows = adapter.State().displayedScanLines / height;
  adapter.SetCharHeight(height);
  adapter.SetVerticalDisplayEnd(rows * height - 1);
  adapter.SetBda8(kBdaRowsMinusOne, static_cast<std::uint8_t>(rows - 1));
  adapter.SetBda16(kBdaCharHeight, static_cast<std::uint16_t>(height));
  adapter.SetBda16(kBdaPageSize, PageSize(rows, adapter.Columns()));
  // A two-line underline: the bottom two lines of an 8-line cell (6-7), one line higher in
  // taller cells as the emulated 0607h is (0Bh-0Ch at 14, 0Dh-0Eh at 16).
  const int start = height <= 8 ? height - 2 : height - 3;
  adapter.SetCursorRegisters(static_cast<std::uint8_t>(start),
                             static_cast<std::uint8_t>(start + 1));
}

// Each service returns whether this kind's BIOS answers the call.

bool SetVideoMode(Adapter& adapter, Registers& regs) {
  bios::SetMode(adapter, regs.al() & kModeNumberBits);
  return true;
}

bool SetCursorType(Adapter& adapter, Registers& regs) {
  bios::SetCursorShape(adapter, regs.ch(), regs.cl());
  return true;
}

bool SetCursorPosition(Adapter& adapter, Registers& regs) {
  if (regs.bh() != 0) {  // pages other than 0 are only remembered
    adapter.SetBda16(kBdaCursorPos + 2 * (regs.bh() & (kBdaCursorPages - 1)), regs.dx);
    return true;
  }
  adapter.SetCursorPosition(regs.dh(), regs.dl());
  return true;
}

bool GetCursorPosition(Adapter& adapter, Registers& regs) {
  regs.dx = adapter.Bda16(kBdaCursorPos + 2 * (regs.bh() & (kBdaCursorPages - 1)));
  regs.cx = adapter.Bda16(kBdaCursorShape);
  return true;
}

bool GetVideoMode(Adapter& adapter, Registers& regs) {
  regs.ax = Registers::Pair(static_cast<std::uint8_t>(adapter.Columns()), adapter.VideoMode());
  regs.set_bh(adapter.Bda8(kBdaActivePage));
  return true;
}

// Glyph i goes to block_base + (first + i) * 32, wrapping in plane 2 as the card does; the
// load stops where the table it was given ends.
void LoadUserFont(Adapter& adapter, const Registers& regs) {
  if (regs.esbp == nullptr) return;
  const std::size_t base = adapter.FontBlockBase(regs.bl());
  const std::size_t bytesPerGlyph = regs.bh();
  for (std::size_t i = 0; i < regs.cx; ++i) {
    const std::size_t from = i * bytesPerGlyph;
    if (from >= regs.esbpSize) return;
    const std::size_t count = std::min(bytesPerGlyph, regs.esbpSize - from);
    adapter.WritePlane2(base + (regs.dx + i) * kGlyphSlotBytes, regs.esbp + from, count);
    if (count < bytesPerGlyph) return;
  }
}

// AL 01h, 02h, 04h load the ROM's 8x14, 8x8 and 8x16 font into block BL; the same numbers
// with this bit (11h, 12h, 14h) also set the rows, page size and cursor for the new height.
constexpr std::uint8_t kRecalculateBit = 0x10;

// The ROM font height AL names, or 0 where it names none this kind of card has.
int RomFontHeight(std::uint8_t function, const KindTraits& traits) {
  switch (function & ~kRecalculateBit) {
    case 0x01:
      return 14;
    case 0x02:
      return 8;
    case 0x04:
      return traits.rom8x16 ? 16 : 0;
    default:
      return 0;
  }
}

bool LoadRomFont(Adapter& adapter, const Registers& regs, const KindTraits& traits) {
  const int height = RomFontHeight(regs.al(), traits);
  if (height == 0) return false;
  WriteRomFont(adapter, regs.bl(), height);
  if ((regs.al() & kRecalculateBit) != 0) Recalculate(adapter, height);
  return true;
}

void GetFontInformation(Adapter& adapter, Registers& regs) {
  const std::uint8_t* font = nullptr;
  std::size_t offset = 0, size = 0;
  switch (regs.bh()) {
    case kFont8x14:
      font = kRomGlyphs8x14;
      offset = sizeof kRomGlyphs8x8;
      size = sizeof kRomGlyphs8x14;
      break;
    case kFont8x8:
      font = kRomGlyphs8x8;
      size = sizeof kRomGlyphs8x8;
      break;
    case kFont8x8Upper:
      offset = kUpperHalfGlyphs * 8;
      font = kRomGlyphs8x8 + offset;
      size = sizeof kRomGlyphs8x8 - offset;
      break;
    case kFont8x16:
      font = kRomGlyphs8x16;
      offset = sizeof kRomGlyphs8x8 + sizeof kRomGlyphs8x14;
      size = sizeof kRomGlyphs8x16;
      break;
    default:
      break;
  }
  regs.cx = adapter.Bda16(kBdaCharHeight);
  regs.set_dl(adapter.Bda8(kBdaRowsMinusOne));
  if (font != nullptr) {
    regs.es = kRomSegment;
    regs.bp = static_cast<std::uint16_t>(kRomFontsOffset + offset);
    regs.esbp = font;
    regs.esbpSize = size;
  }
}

bool CharacterGenerator(Adapter& adapter, Registers& regs) {
  const KindTraits& traits = adapter.Traits();
  if (!traits.fontServices) return false;
  switch (regs.al()) {
    case 0x00:
      LoadUserFont(adapter, regs);
      return true;
    case 0x10:
      LoadUserFont(adapter, regs);
      if (regs.bh() > 0) Recalculate(adapter, regs.bh());
      return true;
    case 0x01:
    case 0x02:
    case 0x04:
    case 0x11:
    case 0x12:
    case 0x14:
      return LoadRomFont(adapter, regs, traits);
    case 0x03:
      adapter.SetCharMapSelect(regs.bl());
      return true;
    case 0x30:
      GetFontInformation(adapter, regs);
      return true;
    default:
      return false;
  }
}

bool AlternateSelect(Adapter& adapter, Registers& regs) {
  const KindTraits& traits = adapter.Traits();
  if (!traits.answersEgaInfo) return false;
  switch (regs.bl()) {
    case 0x10:
      regs.set_bh(traits.monochrome ? 1 : 0);
      regs.set_bl(kEgaInfoMemory256K);
      regs.cx = Registers::Pair(0, adapter.Bda8(kBdaSwitches) & 0x0F);
      return true;
    case 0x20:
      adapter.SetPrintScreenAllRows(true);
      return true;
    default:
      return false;
  }
}

bool DisplayCombination(Adapter& adapter, Registers& regs) {
  const KindTraits& traits = adapter.Traits();
  if (!traits.answersDisplayCombination || regs.al() != 0x00) return false;
  regs.set_al(kDisplayCombinationSupported);
  regs.bx = Registers::Pair(0, traits.displayCombinationCode);
  return true;
}

bool Answer(Adapter& adapter, Registers& regs) {
  switch (regs.ah()) {
    case 0x00:
      return SetVideoMode(adapter, regs);
    case 0x01:
      return SetCursorType(adapter, regs);
    case 0x02:
      return SetCursorPosition(adapter, regs);
    case 0x03:
      return GetCursorPosition(adapter, regs);
    case 0x0F:
      return GetVideoMode(adapter, regs);
    case 0x11:
      return CharacterGenerator(adapter, regs);
    case 0x12:
      return AlternateSelect(adapter, regs);
    case 0x1A:
      return DisplayCombination(adapter, regs);
    default:
      return false;
  }
}

// Every call the BIOS lacks comes here: it returns as it came.
void Unanswered(const Registers& asCalled, Registers& regs) { regs = asCalled; }

}  // namespace

void Int10(Adapter& adapter, Registers& regs) {
  CardAccess whole(adapter);
  const Registers asCalled = regs;
  if (!Answer(adapter, regs)) Unanswered(asCalled, regs);
}

namespace bios {

void PowerOn(Adapter& adapter, AdapterKind kind) {
  CardAccess whole(adapter);
  adapter.Install(kind);
  const KindTraits& traits = adapter.Traits();
  if (IsEgaClass(traits)) adapter.SetBda8(kBdaSwitches, kSwitchesPowerOn);
  SetMode(adapter, traits.monochrome ? kMonochromeMode : kColourMode);
}

bool SetMode(Adapter& adapter, std::uint8_t mode) {
  const KindTraits& traits = adapter.Traits();
  if (!ModeAllowed(traits, adapter.Kind(), mode)) return false;
  const bool mono = mode == kMonochromeMode;
  const int columns = mode < 2 ? kNarrowColumns : kWideColumns;
  const int height = traits.defaultHeight;
  adapter.SetCharMapSelect(0);
  adapter.SetCharHeight(height);
  adapter.SetDisplayedScanLines(traits.scanLines);
  adapter.SetVerticalDisplayEnd(kPowerOnRows * height - 1);
  adapter.SetLineGraphics(true);
  adapter.SetBlinkEnabled(true);
  WriteRomFont(adapter, 0, height);
  adapter.FillTextMemory(kBlank, kDefaultAttribute);
  adapter.SetBda8(kBdaVideoMode, mode);
  adapter.SetBda16(kBdaColumns, static_cast<std::uint16_t>(columns));
  adapter.SetBda16(kBdaPageSize, PageSize(kPowerOnRows, columns));
  adapter.SetBda16(kBdaPageStart, 0);
  for (int page = 0; page < kBdaCursorPages; ++page)
    adapter.SetBda16(kBdaCursorPos + 2 * static_cast<std::size_t>(page), 0);
  adapter.SetBda8(kBdaActivePage, 0);
  adapter.SetBda16(kBdaCrtcPort, mono ? kMonoCrtcPort : kColourCrtcPort);
  adapter.SetBda8(kBdaModeControl, kTextModeControl);
  if (IsEgaClass(traits)) {
    adapter.SetBda8(kBdaRowsMinusOne, kPowerOnRows - 1);
    adapter.SetBda16(kBdaCharHeight, static_cast<std::uint16_t>(height));
    adapter.SetBda8(kBdaVideoControl, kVideoControlPowerOn);
  }
  if (mono)
    SetCursorShape(adapter, kMonoCursorStart, kMonoCursorEnd);
  else
    SetCursorShape(adapter, kColourCursorStart, kColourCursorEnd);
  return true;
}

void SetCursorShape(Adapter& adapter, std::uint8_t start, std::uint8_t end) {
  adapter.SetBda8(kBdaCursorShape, end);
  adapter.SetBda8(kBdaCursorShape + 1, start);
  int first = start & kCursorLineMask;
  int last = end & kCursorLineMask;
  const bool hidden = (start & kCursorOffBits) == kCursorOffValue;
  const bool emulate = !(adapter.Bda8(kBdaVideoControl) & kNoCursorEmulationBit) &&
                       adapter.VideoMode() <= kLastCgaTextMode && start <= kCursorLineMask &&
                       end <= kCursorLineMask;
  if (!hidden && emulate) {
    switch (adapter.Traits().cursorEmulation) {
      case CursorEmulation::kVga:
        TranslateVgaCursor(adapter.CharHeight(), first, last);
        break;
      case CursorEmulation::kEga:
        TranslateEgaCursor(first, last);
        break;
      case CursorEmulation::kNone:
        break;
    }
  }
  adapter.SetCursorRegisters(
      static_cast<std::uint8_t>((first & kCursorLineMask) | (hidden ? kCrtcCursorDisable : 0)),
      static_cast<std::uint8_t>(last & kCursorLineMask));
}

}  // namespace bios

void InitialiseAdapterState(AdapterState& state, AdapterKind kind) {
  std::memset(&state, 0, sizeof state);
  std::memcpy(state.magic, kAdapterMagic, sizeof state.magic);
  state.version = kAdapterVersion;
  state.size = sizeof state;
  Adapter adapter(state);
  bios::PowerOn(adapter, kind);
}

}  // namespace kf
