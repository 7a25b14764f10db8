// The window kit: absolute cursor placement, query and shape, the one-byte key read
// (character, or 128 + scan code, and 128 to 133 for the mouse), its own direct write, the
// message line and the screen slots.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "kits/crt/crt.h"

namespace kf {

inline constexpr std::uint8_t kExtendedKeyBase = 128;
inline constexpr int kSlotColumns = 80;

// A key as ReadKeyCode gives it and, for a key that types a character, that character; a
// character code page 437 lacks comes with code 0.
struct TypedKey {
  std::uint8_t code = 0;
  std::optional<char32_t> character;
};

struct CursorState {
  int col = 1, row = 1;    // 1-based
  int start = 6, end = 7;  // scan lines of the BIOS cursor-shape word
};

class Win {
 public:
  explicit Win(Crt& crt) : crt_(crt), adapter_(crt.adapter()) {}

  Crt& crt() { return crt_; }

  void GotoXYAbs(int col, int row);
  CursorState CursorQuery() const;
  void SetCursorShape(int start, int end);

  std::uint8_t ReadKeyCode();
  TypedKey ReadTypedKey();

  void FastWrite(int col, int row, std::uint8_t attr, std::string_view text);
  // Saves the cells `text` will cover, shows it, reads a key code, restores the cells.
  std::uint8_t MessageLine(int col, int row, std::uint8_t fg, std::uint8_t bg,
                           std::string_view text);

  // The whole screen (the rows at start-up by 80 columns) with the cursor; false when the
  // kit has no memory for the slot.
  bool SaveScreen(int slot);
  // Does nothing for a slot that holds no screen.
  void RestoreScreen(int slot);
  // Lets a test take away the memory for screen slots.
  void SetSlotMemoryAvailable(bool available) { slotMemory_ = available; }

  // Text memory at B000h (mode 7).
  bool MonochromeDisplay() const { return crt_.StartMode() == kMonochromeMode; }

 private:
  struct Slot {
    std::vector<std::uint8_t> cells;  // character, attribute
    CursorState cursor;
  };
  Crt& crt_;
  Adapter& adapter_;
  std::map<int, Slot> slots_;
  bool slotMemory_ = true;
};

}  // namespace kf
