// Dispatch by function number; each kind of card answers only the calls its BIOS has, and
// every other call leaves the registers and the card as they were.
#include "platform/adapter/bios.h"

#include "platform/adapter/rom_fonts.h"

namespace kf {
namespace {

constexpr std::uint8_t kDisplayCombinationSupported = 0x1A;
constexpr std::uint8_t kEgaInfoMemory256K = 0x03;
constexpr std::uint8_t kEgaInfoSwitches = 0x09;
constexpr std::uint16_t kRomSegment = 0xC000;

void SetCursorPosition(Adapter& adapter, Registers& regs) {
  if (regs.bh() != 0) {  // pages other than 0 are only remembered
    adapter.SetBda16(kBdaCursorPos + 2 * (regs.bh() & 7), regs.dx);
    return;
  }
  adapter.SetCursorPosition(regs.dh(), regs.dl());
}

void GetCursorPosition(Adapter& adapter, Registers& regs) {
  regs.dx = adapter.Bda16(kBdaCursorPos + 2 * (regs.bh() & 7));
  regs.cx = adapter.Bda16(kBdaCursorShape);
}

void GetVideoMode(Adapter& adapter, Registers& regs) {
  regs.ax = Registers::Pair(static_cast<std::uint8_t>(adapter.Columns()), adapter.VideoMode());
  regs.set_bh(adapter.Bda8(kBdaActivePage));
}

// Glyph i goes to block_base + (first + i) * 32, wrapping in plane 2 as the card does.
void LoadUserFont(Adapter& adapter, const Registers& regs) {
  const std::size_t base = adapter.FontBlockBase(regs.bl());
  const std::size_t bytesPerGlyph = regs.bh();
  for (std::size_t i = 0; i < regs.cx; ++i) {
    const std::size_t slot = base + (regs.dx + i) * kGlyphSlotBytes;
    for (std::size_t line = 0; line < bytesPerGlyph; ++line) {
      const std::size_t from = i * bytesPerGlyph + line;
      if (regs.esbp == nullptr || from >= regs.esbpSize) return;
      adapter.SetPlane2(slot + line, regs.esbp[from]);
    }
  }
}

void Recalculate(Adapter& adapter, int height) {
  AdapterState& state = adapter.State();
  const int rows = state.displayedScanLines / height;
  state.charHeight = static_cast<std::uint8_t>(height);
  state.verticalDisplayEnd = static_cast<std::uint16_t>(rows * height - 1);
  adapter.SetBda8(kBdaRowsMinusOne, static_cast<std::uint8_t>(rows - 1));
  adapter.SetBda16(kBdaCharHeight, static_cast<std::uint16_t>(height));
  const int pageBytes = rows * adapter.Columns() * 2;
  adapter.SetBda16(kBdaPageSize, static_cast<std::uint16_t>((pageBytes + 255) / 256 * 256));
  // The ROM loads leave an underline cursor fitted to the new cell height.
  const int start = height <= 8 ? height - 2 : height - 3;
  state.cursorStartReg = static_cast<std::uint8_t>(start);
  state.cursorEndReg = static_cast<std::uint8_t>(start + 1);
  adapter.Touch();
}

void LoadRomFont(Adapter& adapter, const Registers& regs, int height, bool recalculate) {
  adapter.WriteRomFont(regs.bl(), height);
  if (recalculate) Recalculate(adapter, height);
}

void GetFontInformation(Adapter& adapter, Registers& regs) {
  const std::uint8_t* font = nullptr;
  int height = 0;
  switch (regs.bh()) {
    case 2:
      font = kRomGlyphs8x14;
      height = 14;
      break;
    case 3:
    case 4:
      font = kRomGlyphs8x8;
      height = 8;
      break;
    case 6:
      font = kRomGlyphs8x16;
      height = 16;
      break;
    default:
      break;
  }
  regs.cx = adapter.Bda16(kBdaCharHeight);
  regs.set_dl(adapter.Bda8(kBdaRowsMinusOne));
  if (font != nullptr) {
    regs.es = kRomSegment;
    regs.esbp = font;
    regs.esbpSize = static_cast<std::size_t>(256 * height);
  }
}

void CharacterGenerator(Adapter& adapter, Registers& regs) {
  const KindTraits& traits = adapter.Traits();
  if (!traits.fontServices) return;
  switch (regs.al()) {
    case 0x00:
      LoadUserFont(adapter, regs);
      break;
    case 0x10:
      LoadUserFont(adapter, regs);
      if (regs.bh() > 0) Recalculate(adapter, regs.bh());
      break;
    case 0x01:
      LoadRomFont(adapter, regs, 14, false);
      break;
    case 0x02:
      LoadRomFont(adapter, regs, 8, false);
      break;
    case 0x04:
      if (traits.rom8x16) LoadRomFont(adapter, regs, 16, false);
      break;
    case 0x11:
      LoadRomFont(adapter, regs, 14, true);
      break;
    case 0x12:
      LoadRomFont(adapter, regs, 8, true);
      break;
    case 0x14:
      if (traits.rom8x16) LoadRomFont(adapter, regs, 16, true);
      break;
    case 0x03:
      adapter.State().charMapSelect = regs.bl();
      adapter.Touch();
      break;
    case 0x30:
      GetFontInformation(adapter, regs);
      break;
    default:
      break;
  }
}

void AlternateSelect(Adapter& adapter, Registers& regs) {
  const KindTraits& traits = adapter.Traits();
  if (!traits.answersEgaInfo) return;
  switch (regs.bl()) {
    case 0x10:
      regs.set_bh(traits.monochrome ? 1 : 0);
      regs.set_bl(kEgaInfoMemory256K);
      regs.cx = Registers::Pair(0, kEgaInfoSwitches);
      break;
    case 0x20:
      adapter.State().printScreenAllRows = 1;
      adapter.Touch();
      break;
    default:
      break;
  }
}

void DisplayCombination(Adapter& adapter, Registers& regs) {
  const KindTraits& traits = adapter.Traits();
  if (!traits.answersDisplayCombination || regs.al() != 0x00) return;
  regs.set_al(kDisplayCombinationSupported);
  regs.bx = Registers::Pair(0, traits.displayCombinationCode);
}

}  // namespace

void Int10(Adapter& adapter, Registers& regs) {
  switch (regs.ah()) {
    case 0x00:
      adapter.SetMode(regs.al() & 0x7F);
      break;
    case 0x01:
      adapter.SetCursorShape(regs.ch(), regs.cl());
      break;
    case 0x02:
      SetCursorPosition(adapter, regs);
      break;
    case 0x03:
      GetCursorPosition(adapter, regs);
      break;
    case 0x0F:
      GetVideoMode(adapter, regs);
      break;
    case 0x11:
      CharacterGenerator(adapter, regs);
      break;
    case 0x12:
      AlternateSelect(adapter, regs);
      break;
    case 0x1A:
      DisplayCombination(adapter, regs);
      break;
    default:
      break;
  }
}

}  // namespace kf
