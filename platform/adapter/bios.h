// The video BIOS: an INT 10h handler that takes a register record, and the BIOS work the
// machine itself asks for (power-on). It reaches the card only through the card's interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/adapter/adapter.h"

namespace kf {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, es = 0;
  // ES:BP as the host sees it: a table handed to the BIOS, or one it hands back.
  const std::uint8_t* esbp = nullptr;
  std::size_t esbpSize = 0;

  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
  std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx); }
  static std::uint16_t Pair(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(high << 8 | low);
  }
  void set_al(std::uint8_t v) { ax = Pair(ah(), v); }
  void set_ah(std::uint8_t v) { ax = Pair(v, al()); }
  void set_bl(std::uint8_t v) { bx = Pair(bh(), v); }
  void set_bh(std::uint8_t v) { bx = Pair(v, bl()); }
  void set_dl(std::uint8_t v) { dx = Pair(dh(), v); }
};

// One call, whole as other programs sharing the card see it. A call the kind's BIOS does not
// answer leaves the registers and the card as they were.
void Int10(Adapter& adapter, Registers& regs);

namespace bios {

// Power-on self test: the card of that kind, its BIOS data and its power-on text mode (3, or 7
// on a monochrome card): blank, light grey on black, cursor top left.
void PowerOn(Adapter& adapter, AdapterKind kind);
// AH=00h for the text modes 0-3 and 7; false (nothing changed) for a mode the card lacks.
bool SetMode(Adapter& adapter, std::uint8_t mode);
// AH=01h: the shape as given in the BIOS data, and in the CRTC as the BIOS emulates it.
void SetCursorShape(Adapter& adapter, std::uint8_t start, std::uint8_t end);

}  // namespace bios

}  // namespace kf
