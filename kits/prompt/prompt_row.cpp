#include "kits/prompt/prompt_row.h"

#include <string>

#include "platform/common/text_screen.h"

namespace kf {
namespace {

void Put(ScreenKits& kits, const std::string& text, int row, int col, std::uint8_t attr) {
  kits.crt.FastWrite(text, row, col, attr);
}

void Put(ScreenKits& kits, std::uint8_t ch, int row, int col, std::uint8_t attr) {
  Put(kits, std::string(1, static_cast<char>(ch)), row, col, attr);
}

}  // namespace

void DrawBox(ScreenKits& kits, int left, int top, int right, int bottom, std::uint8_t attr) {
  const std::string horizontal(static_cast<std::size_t>(right - left - 1),
                               static_cast<char>(kBoxSingle.across));
  Put(kits, horizontal, top, left + 1, attr);
  Put(kits, horizontal, bottom, left + 1, attr);
  for (int row = top + 1; row < bottom; ++row) {
    Put(kits, kBoxSingle.side, row, left, attr);
    Put(kits, kBoxSingle.side, row, right, attr);
  }
  Put(kits, kBoxSingle.topLeft, top, left, attr);
  Put(kits, kBoxSingle.topRight, top, right, attr);
  Put(kits, kBoxSingle.bottomLeft, bottom, left, attr);
  Put(kits, kBoxSingle.bottomRight, bottom, right, attr);
}

void ClearPromptRow(ScreenKits& kits) {
  kits.win.GotoXYAbs(1, kits.rows);
  kits.crt.ClrEol();
}

void WaitForKey(Crt& crt) {
  if (crt.ReadKey() == 0) crt.ReadKey();
}

}  // namespace kf
