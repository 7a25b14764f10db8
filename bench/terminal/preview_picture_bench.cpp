// What the Preview's picture costs a sixel terminal: kfedit's real Preview runs in-process on a
// scripted card, and while it waits for its key the card's screen is made into the sixel image
// the terminal front end sends (render, fit to the terminal's cells, encode), at the card's own
// cell and at common terminal cells. Prints the bytes sent and the time to make the picture,
// with the text mirror's bytes for the same screen beside them. Figures only.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "frontend/render/render.h"
#include "frontend/render/sixel_image.h"
#include "frontend/terminal/screen_mirror.h"
#include "platform/adapter/rom_fonts.h"
#include "platform/common/text_screen.h"
#include "platform/machine/scripted_machine.h"

namespace kf {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 30;

// Types P, runs `atPreview` while the Preview waits for its key, then quits.
ScriptedKeyboard PreviewKeyboard(std::function<void()> atPreview) {
  ScriptedKeyboard keyboard(
      ScriptedKeyboard::Typing::kOnDemand,
      {KeyEvent::Char('P'), KeyEvent::Char(' '), KeyEvent::Char('Q'), KeyEvent::Char('Y')});
  keyboard.beforeRead = [reads = 0, atPreview = std::move(atPreview)]() mutable {
    if (reads++ == 1) atPreview();
  };
  return keyboard;
}

struct Cell {
  const char* what;
  int width, height;  // 0: the card's own
};

void MeasurePicture(const Adapter& adapter, const Cell& cell) {
  std::vector<double> ms;
  std::size_t bytes = 0;
  int width = 0, height = 0;
  Frame frame;
  for (int run = 0; run < kRuns; ++run) {
    const Clock::time_point start = Clock::now();
    RenderScreen(adapter, BlinkPhase{}, frame);
    const ScreenGeometry geometry = GeometryOf(adapter);
    const Frame picture =
        FrameInCells(frame, geometry, cell.width ? cell.width : geometry.cellWidth,
                     cell.height ? cell.height : geometry.cellHeight, adapter.TextRows());
    std::string sixel, error;
    if (!AppendSixel(picture, sixel, error)) {
      std::printf("  %s: %s\n", cell.what, error.c_str());
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    bytes = sixel.size();
    width = picture.width;
    height = picture.height;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("  %-28s %4dx%-4d %7zu bytes, made in %.2f ms (median of %d; fastest %.2f)\n",
              cell.what, width, height, bytes, ms[ms.size() / 2], kRuns, ms.front());
}

// The ROM's 8x8 glyphs in 16-line slots, so every glyph of the table differs from block 0.
std::string WriteTestFont() {
  char path[] = "/tmp/kf-preview-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  std::string bytes(kFontFileBytes, '\0');
  for (int code = 0; code < kGlyphCount; ++code)
    std::copy(RomFontFor(8) + code * 8, RomFontFor(8) + code * 8 + 8,
              bytes.begin() + code * kBytesPerGlyph);
  (void)!write(fd, bytes.data(), bytes.size());
  close(fd);
  return path;
}

int Main() {
  const Cell cells[] = {
      {"the card's own cell (9x16)", 0, 0},
      {"xterm's fixed font (6x13)", 6, 13},
      {"a 10x20 cell", 10, 20},
      {"twice the card's (18x32)", 18, 32},
  };
  ScriptedMachine sm;
  bool measured = false;
  ScriptedKeyboard keyboard = PreviewKeyboard([&] {
    const Adapter& adapter = sm.adapter();
    std::printf("kfedit's Preview as a sixel picture (%dx%d cells):\n", adapter.Columns(),
                adapter.TextRows());
    for (const Cell& cell : cells) MeasurePicture(adapter, cell);
    ScreenMirror mirror(AnsiTerminalProfile(), "kfedit");
    std::string text;
    mirror.Refresh(adapter, {adapter.TextRows(), adapter.Columns()}, text);
    std::printf("  the same screen as text (nearest glyphs): %zu bytes\n", text.size());
    measured = true;
  });
  const std::string font = WriteTestFont();
  Machine machine{sm.adapter(), keyboard, sm.speaker, sm.clock, sm.host};
  const int status = RunProgram(machine, KfeditMain, {font}, "kfedit");
  std::remove(font.c_str());
  if (!measured) std::printf("the Preview was not reached (status %d)\n", status);
  return measured ? 0 : 1;
}

}  // namespace
}  // namespace kf

int main() { return kf::Main(); }
