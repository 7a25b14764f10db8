// Preview: the set as the card itself draws it. The glyphs go into font block 1 and dual mode
// selects that block for the cells with attribute bit 3 set; each code's number is written in
// the standard font and the character itself in the bright attribute, so in the edited glyph.
#include <cstdio>

#include "editor/editor.h"
#include "platform/adapter/card_restorer.h"
#include "platform/files/exit_cleanup.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr int kPreviewSlot = 1;
constexpr std::uint8_t kTableForeground = 7;  // on the blue background: 23, standard font
constexpr std::uint8_t kGlyphAttribute = 31;  // bit 3 set: drawn from font block 1
constexpr int kEntriesPerLine = 12;

void WriteTable(EditorKits& kits) {
  Crt& crt = kits.crt;
  for (int code = 0; code < kGlyphCount; ++code) {
    char number[8];
    std::snprintf(number, sizeof number, "%3d: ", code);
    crt.Write(number);
    // Into the blank just written, left of the cursor; the cursor stays after it.
    const CursorState cursor = kits.win.CursorQuery();
    crt.FastWrite(std::string(1, static_cast<char>(code)), cursor.row, cursor.col - 1,
                  kGlyphAttribute);
    crt.Write(" ");
    if ((code + 1) % kEntriesPerLine == 0) crt.WriteLn();
  }
  crt.WriteLn();
  crt.WriteLn();
}

}  // namespace

void Preview(EditorKits& kits, const EditorState& state) {
  Adapter& adapter = kits.crt.adapter();
  // Without memory for the slot the preview still runs; its table then stays on the screen.
  const bool saved = kits.win.SaveScreen(kPreviewSlot);
  // A signal that ends the program during the preview puts back font block 1 and the block
  // specifier, so the card is not left in dual mode showing the edited set. (Ctrl-Break ends
  // the program where it stands, as it always has.)
  const CardKeeper<OnSignalExit> found(
      adapter, {CardRestorer::FontBlock(adapter, kFontBlock1), CardRestorer::BlockSpecifier()},
      CardAtTheEnd::kLeave);
  LoadUserFont(adapter, kFontBlock1, kBytesPerGlyph, kGlyphCount, 0, state.charSet.data(),
               state.charSet.size());
  SetBlockSpecifier(adapter, kBlockSpecifierDual);
  kits.crt.ClrScr();
  kits.crt.TextColor(kTableForeground);
  WriteTable(kits);
  kits.crt.TextColor(kTableForeground);
  kits.crt.Write("Press any key to continue...");
  WaitForKey(kits.crt);
  SetBlockSpecifier(adapter, kBlockSpecifierSingle);
  // A slot left from an earlier preview must not come back in place of this one.
  if (saved) kits.win.RestoreScreen(kPreviewSlot);
}

}  // namespace kf
