#include <algorithm>
#include <cstdio>
#include <fstream>

#include "kfscreen/commands.h"
#include "platform/adapter/bios.h"
#include "platform/common/cp437.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr int kGlyphRows = 16;
const char* const kAnsiColour[8] = {"0", "4", "2", "6", "1", "5", "3", "7"};  // CGA order to ANSI

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

std::string AnsiFor(std::uint8_t attr) {
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  std::string sgr = "\x1b[0;3" + std::string(kAnsiColour[fg]) + ";4" + kAnsiColour[bg];
  if (attr & 0x08) sgr += ";1";
  if (attr & 0x80) sgr += ";5";
  return sgr + "m";
}

}  // namespace

std::string ScreenAsText(const Adapter& adapter, bool colours) {
  std::string text;
  for (int row = 0; row < adapter.TextRows(); ++row) {
    std::string line;
    int lastAttr = -1;
    for (int col = 0; col < adapter.Columns(); ++col) {
      if (colours && adapter.AttrAt(row, col) != lastAttr) {
        lastAttr = adapter.AttrAt(row, col);
        line += AnsiFor(static_cast<std::uint8_t>(lastAttr));
      }
      AppendUtf8(line, Cp437ToUnicode(adapter.CharAt(row, col)));
    }
    if (colours) {
      line += "\x1b[0m";
    } else {
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    text += line + "\n";
  }
  return text;
}

std::string ScreenAttributes(const Adapter& adapter) {
  std::string text;
  for (int row = 0; row < adapter.TextRows(); ++row) {
    for (int col = 0; col < adapter.Columns(); ++col) {
      if (col > 0) text += ' ';
      text += Hex2(adapter.AttrAt(row, col));
    }
    text += "\n";
  }
  return text;
}

std::string AdapterInfo(Adapter& adapter) {
  const std::uint16_t shape = adapter.Bda16(kBdaCursorShape);
  auto line = [](const char* key, const std::string& value) {
    return std::string(key) + "=" + value + "\n";
  };
  std::string text;
  text += line("adapter", std::string(adapter.Traits().name));
  text += line("mode", std::to_string(adapter.VideoMode()));
  text += line("columns", std::to_string(adapter.Columns()));
  text += line("rows", std::to_string(adapter.TextRows()));
  text += line("char_height", std::to_string(adapter.CharHeight()));
  text += line("block_specifier", "0x" + Hex2(adapter.State().charMapSelect));
  text += line("dual",
               adapter.BlockForIntensity(false) != adapter.BlockForIntensity(true) ? "on" : "off");
  text += line("cursor_start", std::to_string(shape >> 8));
  text += line("cursor_end", std::to_string(shape & 0xFF));
  text += line("cursor_row", std::to_string(adapter.CursorRow() + 1));
  text += line("cursor_col", std::to_string(adapter.CursorCol() + 1));
  text += line("cursor_emulation",
               adapter.Bda8(kBdaVideoControl) & kNoCursorEmulationBit ? "off" : "on");
  return text;
}

int ShowCommand(ScreenCommandContext& context) {
  bool plain = false, attributes = false;
  for (const std::string& arg : context.args) {
    if (arg == "--plain")
      plain = true;
    else if (arg == "--attributes")
      attributes = true;
    else {
      context.err << "kfscreen show: unknown option " << arg << " (try --plain or --attributes)\n";
      return 2;
    }
  }
  context.out << (attributes ? ScreenAttributes(context.adapter)
                             : ScreenAsText(context.adapter, context.outIsTerminal && !plain));
  return 0;
}

int InfoCommand(ScreenCommandContext& context) {
  context.out << AdapterInfo(context.adapter);
  return 0;
}

int FontCommand(ScreenCommandContext& context) {
  if (context.args.size() != 2) {
    context.err << "usage: kfscreen font BLOCK FILE\n";
    return 2;
  }
  const std::string& blockWord = context.args[0];
  const int blocks = std::max(context.adapter.Traits().fontBlocks, 1);
  if (blockWord.size() != 1 || blockWord[0] < '0' || blockWord[0] - '0' >= blocks) {
    context.err << "kfscreen font: BLOCK must be 0 to " << blocks - 1 << " on this adapter\n";
    return 2;
  }
  const std::size_t base = context.adapter.FontBlockBase(blockWord[0] - '0');
  std::string font;
  for (std::size_t code = 0; code < 256; ++code)
    for (std::size_t line = 0; line < kGlyphRows; ++line)
      font += static_cast<char>(context.adapter.Plane2(base + code * kGlyphSlotBytes + line));
  std::ofstream file(context.args[1], std::ios::binary | std::ios::trunc);
  file.write(font.data(), static_cast<std::streamsize>(font.size()));
  file.close();
  if (!file) {
    context.err << "kfscreen font: cannot write " << context.args[1] << "\n";
    return 1;
  }
  return 0;
}

int ResetCommand(ScreenCommandContext& context) {
  const std::string kindName = context.args.empty() ? "vga" : context.args[0];
  const auto kind = KindFromName(kindName);
  if (!kind || context.args.size() > 1) {
    context.err << "kfscreen reset: unknown adapter kind '" << kindName
                << "' (one of vga, ega, ega-mono, mcga, cga, mda, legacy)\n";
    return 2;
  }
  bios::PowerOn(context.adapter, *kind);
  return 0;
}

}  // namespace kf
