// The input-field unit: one-line text and number fields edited in place on a screen row.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kits/win/win.h"

namespace kf {

// A caller of the fields tests lastFieldKey for kCharEnter and kCharEscape (machine.h).

// The refusal beep.
inline constexpr unsigned kFieldBeepHz = 500;
inline constexpr unsigned kFieldBeepMs = 50;

inline constexpr std::uint8_t kFieldPadDot = 250;  // the CP437 middle dot
inline constexpr std::uint8_t kMessageColour = 12;
inline constexpr std::uint8_t kMonochromeMessageColour = 15;

// Frame styles of the CP437 line-drawing set; any other non-zero style draws a single line.
inline constexpr std::uint8_t kFrameNone = 0;
inline constexpr std::uint8_t kFrameSingle = 1;
inline constexpr std::uint8_t kFrameDouble = 2;
inline constexpr std::uint8_t kFrameDoubleAcross = 3;  // double top and bottom, single sides
inline constexpr std::uint8_t kFrameDoubleSides = 4;   // single top and bottom, double sides

// Flags are 0 or 1, colours 0 to 15; the member initialisers are the unit's defaults.
struct FieldSettings {
  std::uint8_t padChar = kFieldPadDot;
  std::uint8_t escapeEnds = 1;
  std::uint8_t beepOn = 1;
  std::uint8_t insertAtStart = 0;
  std::uint8_t cursorAtStart = 0;
  std::uint8_t emptyEnds = 1;
  std::uint8_t rightAlignNumbers = 0;
  std::uint8_t clearOnFirstKey = 0;
  std::uint8_t zeroAsEmpty = 1;
  std::uint8_t fieldForeground = 0;
  std::uint8_t fieldBackground = 7;
  std::uint8_t promptForeground = 15;
  std::uint8_t promptBackground = 0;
  std::uint8_t frameForeground = 15;
  std::uint8_t frameBackground = 0;
  std::uint8_t messageForeground = kMessageColour;
  std::uint8_t messageBackground = 0;
  std::uint8_t messageRow = 0;  // 0: next to the field; 1 or more: that row
  std::bitset<256> endKeys = std::bitset<256>(1ULL << kCharEnter);
};

// The unit's state for the whole run.
extern FieldSettings fieldSettings;
extern std::uint8_t lastFieldKey;

// Sets every member of fieldSettings to its default (and lastFieldKey to 0); runs once at
// program start, after the kits. The monochrome test for the message colour and the cursor
// shapes is made here, once.
void InitFieldUnit(Win& win);

// The code a typed character takes in a text field, or none when the field refuses it (with a
// beep). The unit's own gives a printable character code page 437's code.
using CharacterCode = std::function<std::optional<std::uint8_t>(char32_t)>;
std::optional<std::uint8_t> Cp437FieldCode(char32_t character);

// Edits `text` in a field of `width` positions at (column, row), after `prompt`. The variable
// takes the edited text unless the field ends with Escape; lastFieldKey takes the ending key.
// A non-zero frameStyle draws a frame around prompt and field on the rows above and below,
// with its left side at the field's column and prompt and field one column further right; the
// field is then moved off the first and last screen rows and the frame kept within column 80.
void EditTextField(Win& win, std::uint8_t column, std::uint8_t row, std::uint8_t width,
                   const std::string& prompt, std::uint8_t frameStyle, std::string& text);
// The same, each typed character given the code `code` says (a font's own table).
void EditTextField(Win& win, std::uint8_t column, std::uint8_t row, std::uint8_t width,
                   const std::string& prompt, std::uint8_t frameStyle, std::string& text,
                   const CharacterCode& code);

// Edits `value` as digits until it is a number from minimum to maximum (a maximum of 0 counts
// as 255, a minimum not below the maximum as 0), the field is left empty, or Escape is pressed.
void EditNumberField(Win& win, std::uint8_t column, std::uint8_t row, std::uint8_t width,
                     const std::string& prompt, std::uint8_t frameStyle, std::uint8_t& value,
                     std::uint8_t minimum, std::uint8_t maximum);

}  // namespace kf
