#include "frontend/terminal/bios_keys.h"

#include "platform/common/cp437.h"

namespace kf {
namespace {

constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Scan codes of the printable ASCII characters 32 to 63 and of the punctuation above them.
constexpr std::uint8_t kScan32To63[32] = {57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,
                                          13, 51, 12, 52, 53, 11, 2,  3,  4,  5,  6,
                                          7,  8,  9,  10, 39, 39, 51, 13, 52, 53};
constexpr std::uint8_t kAltDigitScan[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};
constexpr std::uint8_t kDelete = 127;

std::uint8_t PunctuationScan(std::uint8_t ch) {
  switch (ch) {
    case '@':
      return 3;
    case '[':
    case '{':
      return 26;
    case '\\':
    case '|':
      return 43;
    case ']':
    case '}':
      return 27;
    case '^':
      return 7;
    case '_':
      return 12;
    case '`':
    case '~':
      return 41;
    default:
      return 0;
  }
}

std::uint8_t ControlScan(std::uint8_t ch) {
  switch (ch) {
    case 0:
      return 3;
    case kCharBackspace:
      return kScanBackspace;
    case kCharTab:
      return kScanTab;
    case kCharEnter:
      return kScanEnter;
    case kCharEscape:
      return kScanEscape;
    case 28:
      return 43;
    case 29:
      return 27;
    case 30:
      return 7;
    case 31:
      return 12;
    default:
      return ch <= 26 ? kLetterScan[ch - 1] : 0;
  }
}

}  // namespace

KeyEvent CharKey(std::uint8_t ch) {
  std::uint8_t scan = 0;
  if (ch < 32)
    scan = ControlScan(ch);
  else if (ch < 64)
    scan = kScan32To63[ch - 32];
  else if (ch >= 'A' && ch <= 'Z')
    scan = kLetterScan[ch - 'A'];
  else if (ch >= 'a' && ch <= 'z')
    scan = kLetterScan[ch - 'a'];
  else if (ch == kDelete)
    scan = kScanBackspace;  // Ctrl+Backspace
  else if (ch < kDelete)
    scan = PunctuationScan(ch);
  return KeyEvent::Char(ch, scan);
}

std::optional<KeyEvent> AltKey(char key) {
  if (key >= 'a' && key <= 'z') return KeyEvent::Extended(kLetterScan[key - 'a']);
  if (key >= 'A' && key <= 'Z') return KeyEvent::Extended(kLetterScan[key - 'A']);
  if (key >= '0' && key <= '9') return KeyEvent::Extended(kAltDigitScan[key - '0']);
  return std::nullopt;
}

KeyEvent FunctionKey(int number) {
  if (number == 11) return KeyEvent::Extended(kScanF11);
  if (number == 12) return KeyEvent::Extended(kScanF12);
  return KeyEvent::Extended(static_cast<std::uint8_t>(kScanF1 + number - 1));
}

KeyEvent TypedKey(char32_t point) {
  const std::optional<std::uint8_t> code = UnicodeToCp437(point);
  return KeyEvent::Typed(point, code.value_or(0), code ? CharKey(*code).scan : 0);
}

}  // namespace kf
