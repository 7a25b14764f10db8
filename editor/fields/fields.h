// The input-field unit: one-line text and number fields edited in place on a screen row.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "platform/win/win.h"

namespace kf {

struct FieldSettings {
  std::uint8_t padChar;
  std::uint8_t escapeEnds;
  std::uint8_t beepOn;
  std::uint8_t insertAtStart;
  std::uint8_t cursorAtStart;
  std::uint8_t emptyEnds;
  std::uint8_t rightAlignNumbers;
  std::uint8_t clearOnFirstKey;
  std::uint8_t zeroAsEmpty;
  std::uint8_t fieldForeground;
  std::uint8_t fieldBackground;
  std::uint8_t promptForeground;
  std::uint8_t promptBackground;
  std::uint8_t frameForeground;
  std::uint8_t frameBackground;
  std::uint8_t messageForeground;
  std::uint8_t messageBackground;
  std::uint8_t messageRow;
  std::bitset<256> endKeys;
};

// The unit's state for the whole run.
extern FieldSettings fieldSettings;
extern std::uint8_t lastFieldKey;

// Sets every member of fieldSettings to its default (and lastFieldKey to 0); runs once at
// program start, after the kits.
void InitFieldUnit(Win& win);

void EditTextField(Win& win, std::uint8_t column, std::uint8_t row, std::uint8_t width,
                   const std::string& prompt, std::uint8_t frameStyle, std::string& text);

void EditNumberField(Win& win, std::uint8_t column, std::uint8_t row, std::uint8_t width,
                     const std::string& prompt, std::uint8_t frameStyle, std::uint8_t& value,
                     std::uint8_t minimum, std::uint8_t maximum);

}  // namespace kf
