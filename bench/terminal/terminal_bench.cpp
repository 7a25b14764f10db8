// What the terminal mirror sends for the editor's common steps, drawn on a scripted card the
// way the editor's screen is laid out: a cursor move, a pixel toggle, a PgDn (the whole grid
// and the status fields), and the time to the first full screen. Exits 1 when a step sends
// more than its target.
#include <chrono>
#include <cstdio>
#include <string>

#include "frontend/terminal/screen_mirror.h"
#include "frontend/terminal/terminal_session.h"
#include "kits/crt/crt.h"
#include "platform/adapter/rom_fonts.h"
#include "platform/machine/scripted_machine.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr std::size_t kMoveTarget = 64, kToggleTarget = 64, kPageTarget = 2500;
constexpr std::uint8_t kPlain = 23, kLabel = 28, kTitle = 30, kFrame = 31, kKeyName = 112;
constexpr char kSetPixel = '\xFE', kClearPixel = ' ';
constexpr int kGridTop = 6, kGridLeft = 11, kGlyphWidth = 8;
constexpr int kRepeats = 200;

using Clock = std::chrono::steady_clock;

struct EditorLikeScreen {
  explicit EditorLikeScreen(Crt& kit) : crt(kit) {}

  void DrawAll() {
    crt.TextBackground(1);
    crt.ClrScr();
    crt.FastWrite("RU-Dadu 1.00", 1, 1, kTitle);
    crt.FastWrite("(c) the kfont developers", 1, 13, kPlain);
    crt.FastWrite(std::string(80, '\xC4'), 2, 1, kFrame);
    crt.FastWrite("12345678", 4, 11, kPlain);
    crt.FastWrite("\xDA" + std::string(8, '\xC4') + "\xBF", 5, 10, kFrame);
    for (int row = 1; row <= kBytesPerGlyph; ++row) {
      crt.FastWrite(std::to_string(row), row + 5, 7, kPlain);
      crt.FastWrite("\xB3", row + 5, 10, kFrame);
      crt.FastWrite("\xB3", row + 5, 19, kFrame);
    }
    crt.FastWrite("\xC0" + std::string(8, '\xC4') + "\xD9", 22, 10, kFrame);
    crt.FastWrite("Current Character  :", 5, 30, kLabel);
    crt.FastWrite("Character Set Name :", 6, 30, kLabel);
    crt.FastWrite("Cursor Position    :", 7, 30, kLabel);
    crt.FastWrite("Previous       Next       Move cursor", 23, 44, kPlain);
    crt.FastWrite("PgUp", 23, 39, kKeyName);
    crt.FastWrite("PgDn", 23, 54, kKeyName);
    crt.FastWrite("\x18\x19\x1A\x1B", 23, 65, kKeyName);
    crt.FastWrite(std::string(80, '\xC4'), 24, 1, kFrame);
    crt.FastWrite("Commands: ", 25, 1, kLabel);
    crt.FastWrite("Copy Goto Load Preview Save Quit", 25, 11, kPlain);
    DrawGrid();
  }

  void DrawStatus() {
    std::string number = std::to_string(currentChar);
    number.insert(0, 3 - number.size(), ' ');
    crt.FastWrite(number + " (" + static_cast<char>(currentChar) + ")", 5, 51, kPlain);
    crt.FastWrite("myfont.fnt", 6, 51, kPlain);
    std::string row = std::to_string(cursorRow);
    row.insert(0, 2 - row.size(), ' ');
    crt.FastWrite(std::to_string(cursorCol) + "," + row, 7, 51, kPlain);
    GotoCursor();
  }

  void DrawGrid() {
    for (int r = 1; r <= kBytesPerGlyph; ++r)
      for (int c = 1; c <= kGlyphWidth; ++c)
        crt.FastWrite(std::string(1, Pixel(r, c)), r + 5, c + 10, kPlain);
    DrawStatus();
  }

  char Pixel(int r, int c) const {
    const std::uint8_t row = glyphs[currentChar * kBytesPerGlyph + r - 1];
    return (row >> (kGlyphWidth - c)) & 1 ? kSetPixel : kClearPixel;
  }

  void GotoCursor() {
    crt.adapter().SetCursorPosition(kGridTop + cursorRow - 2, kGridLeft + cursorCol - 2);
  }

  void MoveRight() {
    cursorCol = cursorCol % kGlyphWidth + 1;
    DrawStatus();
  }

  void TogglePixel() {
    glyphs[currentChar * kBytesPerGlyph + cursorRow - 1] ^=
        static_cast<std::uint8_t>(1 << (kGlyphWidth - cursorCol));
    crt.FastWrite(std::string(1, Pixel(cursorRow, cursorCol)), cursorRow + 5, cursorCol + 10,
                  kPlain);
  }

  void PageDown() {
    currentChar = (currentChar + 1) % 256;
    DrawGrid();
  }

  Crt& crt;
  std::uint8_t glyphs[256 * kBytesPerGlyph]{};
  int currentChar = 65, cursorRow = 3, cursorCol = 2;
};

struct Measured {
  std::size_t bytes = 0;
  double microseconds = 0;
};

template <typename Step>
Measured Measure(ScreenMirror& mirror, const Adapter& adapter, Step step) {
  Measured result;
  const auto start = Clock::now();
  for (int i = 0; i < kRepeats; ++i) {
    step();
    std::string out;
    mirror.Refresh(adapter, {25, 80}, out);
    result.bytes = std::max(result.bytes, out.size());
  }
  result.microseconds =
      std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRepeats;
  return result;
}

bool Report(const char* what, Measured measured, std::size_t target) {
  const bool within = measured.bytes < target;
  std::printf("  %-34s %5zu bytes (target under %zu)%s, %.1f us a step\n", what, measured.bytes,
              target, within ? "" : "  OVER TARGET", measured.microseconds);
  return within;
}

double FirstScreenMs(Adapter& adapter, std::size_t& bytes) {
  const auto start = Clock::now();
  ScreenMirror mirror(AnsiTerminalProfile(), "kfedit");
  std::string out = EnterSequence(AnsiTerminalProfile());
  mirror.Refresh(adapter, {25, 80}, out);
  bytes = out.size();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Main() {
  ScriptedMachine sm;
  Crt crt(sm.machine());
  crt.Start();
  EditorLikeScreen editor(crt);
  std::copy(RomFontFor(16), RomFontFor(16) + 256 * kBytesPerGlyph, editor.glyphs);

  std::size_t firstBytes = 0;
  editor.DrawAll();
  const double firstMs = FirstScreenMs(sm.adapter(), firstBytes);

  ScreenMirror mirror(AnsiTerminalProfile(), "kfedit");
  std::string out;
  mirror.Refresh(sm.adapter(), {25, 80}, out);
  std::printf("terminal mirror, the editor's screen (worst of %d steps each):\n", kRepeats);
  bool within = true;
  within &= Report("cursor move (status field, cursor)",
                   Measure(mirror, sm.adapter(), [&] { editor.MoveRight(); }), kMoveTarget);
  within &= Report("pixel toggle (one grid cell)",
                   Measure(mirror, sm.adapter(), [&] { editor.TogglePixel(); }), kToggleTarget);
  within &= Report("PgDn (grid of 128 cells, status)",
                   Measure(mirror, sm.adapter(), [&] { editor.PageDown(); }), kPageTarget);
  std::printf("  first full screen: %zu bytes in %.3f ms\n", firstBytes, firstMs);

  // Preview's screen at its worst for the mirror: all 256 codes drawn from an edited block 1,
  // each matched to its nearest standard glyph the first time.
  LoadUserFont(sm.adapter(), 1, 16, 256, 0, RomFontFor(8),
               256 * 8);  // 8-line glyphs in 16-line slots
  SetBlockSpecifier(sm.adapter(), kBlockSpecifierDual);
  for (int code = 0; code < 256; ++code)
    crt.FastWrite(std::string(1, static_cast<char>(code)), 8 + code / 32, 10 + 2 * (code % 32), 31);
  std::size_t previewBytes = 0;
  const double previewMs = FirstScreenMs(sm.adapter(), previewBytes);
  std::printf("  first preview screen (256 glyphs of block 1 matched): %zu bytes in %.3f ms\n",
              previewBytes, previewMs);
  return within ? 0 : 1;
}

}  // namespace
}  // namespace kf

int main() { return kf::Main(); }
