// A page of text in the font being drawn, through font block 1 as the table is: the sample
// line, the alphabet, digits and punctuation, box drawing and shading, and all 256 glyphs.
#include <string>

#include "draw/kfdraw.h"
#include "platform/common/text_screen.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr int kProofSlot = 2;
constexpr int kAllGlyphsPerRow = 32;
constexpr std::uint8_t kBrightBit = 0x08;  // a bright foreground: font block 1
constexpr std::uint8_t kColourMask = 0x07;
constexpr std::uint8_t kNoCursorStart = 0x20;  // the video BIOS's start line for no cursor

struct ProofColours {
  std::uint8_t foreground = 0x0F, background = 0x01;  // bright white on blue
  std::uint8_t Attr() const {
    return static_cast<std::uint8_t>(background << 4 | kBrightBit | (foreground & kColourMask));
  }
};

// Code page 437 bytes: single, double and mixed boxes, then the shades and half blocks.
const char* const kBoxLines[] = {
    "\xDA\xC4\xC4\xC2\xC4\xC4\xBF \xC9\xCD\xCD\xCB\xCD\xCD\xBB \xD5\xCD\xCD\xD1\xCD\xCD\xB8 "
    "\xD6\xC4\xC4\xD2\xC4\xC4\xB7   \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB \xDC\xDC\xDF\xDF\xDD\xDE",
    "\xB3  \xB3  \xB3 \xBA  \xBA  \xBA \xB3  \xB3  \xB3 \xBA  \xBA  \xBA   "
    "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB \xDC\xDC\xDF\xDF\xDD\xDE",
    "\xC3\xC4\xC4\xC5\xC4\xC4\xB4 \xCC\xCD\xCD\xCE\xCD\xCD\xB9 \xC6\xCD\xCD\xD8\xCD\xCD\xB5 "
    "\xC7\xC4\xC4\xD7\xC4\xC4\xB6",
    "\xB3  \xB3  \xB3 \xBA  \xBA  \xBA \xB3  \xB3  \xB3 \xBA  \xBA  \xBA",
    "\xC0\xC4\xC4\xC1\xC4\xC4\xD9 \xC8\xCD\xCD\xCA\xCD\xCD\xBC \xD4\xCD\xCD\xCF\xCD\xCD\xBE "
    "\xD3\xC4\xC4\xD0\xC4\xC4\xBD",
};

void DrawProof(DrawKits& kits, const DrawState& state, ProofColours colours) {
  const std::uint8_t attr = colours.Attr();
  const std::string blank(static_cast<std::size_t>(kits.columns), ' ');
  for (int row = 1; row <= kits.rows; ++row) kits.crt.FastWrite(blank, row, 1, attr);
  int row = 2;
  auto line = [&](const std::string& text) {
    kits.crt.FastWrite(text.substr(0, static_cast<std::size_t>(kits.columns - 2)), row++, 2, attr);
  };
  line(state.sample);
  ++row;
  line("ABCDEFGHIJKLMNOPQRSTUVWXYZ  abcdefghijklmnopqrstuvwxyz");
  line("0123456789  !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
  ++row;
  for (const char* box : kBoxLines) line(box);
  ++row;
  for (int first = 0; first < kGlyphCount; first += kAllGlyphsPerRow) {
    std::string glyphs;
    for (int code = first; code < first + kAllGlyphsPerRow; ++code) {
      glyphs += static_cast<char>(code);
      glyphs += ' ';
    }
    line(glyphs);
  }
  ++row;
  line("1/2 ink, 3/4 paper, 5-8 ready colours; any other key goes back");
}

// 1 and 2 step the ink, 3 and 4 the paper, 5 to 8 choose a pair.
bool StepColours(std::uint8_t key, ProofColours& colours) {
  auto step = [](std::uint8_t& colour, int by) {
    colour = static_cast<std::uint8_t>((colour + by + 8) & kColourMask);
  };
  switch (key) {
    case '1':
      step(colours.foreground, -1);
      return true;
    case '2':
      step(colours.foreground, 1);
      return true;
    case '3':
      step(colours.background, -1);
      return true;
    case '4':
      step(colours.background, 1);
      return true;
    case '5':
      colours = {0x0F, 0x01};
      return true;
    case '6':
      colours = {0x0F, 0x00};
      return true;
    case '7':
      colours = {0x0E, 0x00};
      return true;
    case '8':
      colours = {0x08, 0x07};
      return true;
    default:
      return false;
  }
}

}  // namespace

void ShowProofScreen(DrawKits& kits, const DrawState& state) {
  const bool saved = kits.win.SaveScreen(kProofSlot);
  SetCursorShape(kits.crt.adapter(), kNoCursorStart, 0);  // nothing but the font on the page
  ProofColours colours;
  for (;;) {
    DrawProof(kits, state, colours);
    std::uint8_t key = kits.crt.ReadKey();
    if (key == 0) {
      kits.crt.ReadKey();  // the scan code of a key without a character: it leaves too
      break;
    }
    if (!StepColours(key, colours)) break;
  }
  if (saved) kits.win.RestoreScreen(kProofSlot);
  kits.crt.BlockCursor();
}

}  // namespace kf
