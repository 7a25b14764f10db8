// A small full-screen program for the end-to-end test: a frame in colour, the window kit's
// code of every key it reads, and a few keys that end it in other ways (a run-time error, a
// crash) or change what the card shows (cursor shape, a loaded glyph).
#include <sys/mman.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "frontend/host/full_screen_host.h"
#include "kits/win/win.h"
#include "platform/adapter/rom_fonts.h"
#include "platform/dos/dos.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr std::uint8_t kFrameAttr = 0x1E, kTextAttr = 0x07, kBrightAttr = 0x0F;

std::string Chars(std::uint8_t code, std::size_t count = 1) {
  return std::string(count, static_cast<char>(code));
}

void DrawFrame(Crt& crt) {
  constexpr std::size_t kInside = 22;
  const BoxChars& box = kBoxDouble;
  crt.FastWrite(Chars(box.topLeft) + Chars(box.across, kInside) + Chars(box.topRight), 2, 5,
                kFrameAttr);
  crt.FastWrite(Chars(box.side) + "  kf terminal demo    " + Chars(box.side), 3, 5, kFrameAttr);
  crt.FastWrite(Chars(box.bottomLeft) + Chars(box.across, kInside) + Chars(box.bottomRight), 4, 5,
                kFrameAttr);
  crt.FastWrite("glyph: " + Chars(box.bottomLeft), 8, 5, kBrightAttr);
}

void LoadGlyphA(Adapter& adapter) {
  // The frame's corner in the "glyph:" line takes the shape of an A.
  LoadUserFont(adapter, kFontBlock1, kBytesPerGlyph, kGlyphCount, 0, RomFontFor(kBytesPerGlyph),
               kFontFileBytes);
  LoadUserFont(adapter, kFontBlock1, kBytesPerGlyph, 1, kBoxDouble.bottomLeft,
               RomFontFor(kBytesPerGlyph) + 'A' * kBytesPerGlyph, kBytesPerGlyph);
  SetBlockSpecifier(adapter, kBlockSpecifierDual);
}

// A store into a page that allows none: a real SIGSEGV from the processor, which no sanitizer
// catches first.
void Fault() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) *static_cast<volatile int*>(page) = 1;
}

void DemoMain(Machine& machine, const std::vector<std::string>&) {
  Crt crt(machine);
  crt.Start();
  Win win(crt);
  crt.ClrScr();
  DrawFrame(crt);
  for (int count = 1;; ++count) {
    win.GotoXYAbs(5, 10);
    const std::uint8_t code = win.ReadKeyCode();
    crt.FastWrite("key " + std::to_string(count) + ": " + std::to_string(code) + "    ", 6, 5,
                  kTextAttr);
    switch (code) {
      case 'q':
        return;
      case 'e':
        RunError(kRtlDiskReadError, "demo");
      case 's':
        std::raise(SIGSEGV);
        break;
      case 'n':
        Fault();
        break;
      case 'a':
        std::abort();
      case 'b':
        win.SetCursorShape(0, 7);
        break;
      case 'g':
        LoadGlyphA(machine.adapter);
        break;
      default:
        break;
    }
  }
}

}  // namespace
}  // namespace kf

int main(int argc, char** argv) {
  return kf::RunFullScreenOnRealMachine(argc, argv, "demo", kf::DemoMain);
}
