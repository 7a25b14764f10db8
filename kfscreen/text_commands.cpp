#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <optional>

#include "kfscreen/commands.h"
#include "platform/adapter/bios.h"
#include "platform/common/cp437.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr int kGlyphRows = 16;
constexpr const char* kInt10Usage =
    "usage: kfscreen int10 REG=HEX... (REG one of AX BX CX DX ES BP, HEX up to 4 digits)\n";
constexpr const char* kPutUsage =
    "usage: kfscreen put ROW COL ATTR TEXT (ROW and COL from 1, ATTR in hex)\n";
const char* const kAnsiColour[8] = {"0", "4", "2", "6", "1", "5", "3", "7"};  // CGA order to ANSI

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// Up to `digits` hex digits, nothing else.
std::optional<unsigned> HexNumber(std::string_view text, std::size_t digits) {
  if (text.empty() || text.size() > digits) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

std::optional<int> WholeNumberIn(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The registers a REG=HEX word can name, in the order they are printed.
struct NamedRegister {
  const char* name;
  std::uint16_t Registers::*field;
};
constexpr NamedRegister kRegisterNames[] = {{"AX", &Registers::ax}, {"BX", &Registers::bx},
                                            {"CX", &Registers::cx}, {"DX", &Registers::dx},
                                            {"ES", &Registers::es}, {"BP", &Registers::bp}};
constexpr std::size_t kRegisterCount = std::size(kRegisterNames);

// The index in kRegisterNames of the register `name` names (any case), or kRegisterCount.
std::size_t RegisterIndex(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::size_t index = 0;
  while (index < kRegisterCount && upper != kRegisterNames[index].name) ++index;
  return index;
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

int Int10Command(ScreenCommandContext& context) {
  Registers regs;
  std::array<bool, kRegisterCount> given{};
  if (context.args.empty()) {
    context.err << kInt10Usage;
    return 2;
  }
  for (const std::string_view arg : context.args) {
    const std::size_t equals = arg.find('=');
    const std::size_t index =
        equals == std::string_view::npos ? kRegisterCount : RegisterIndex(arg.substr(0, equals));
    const auto value = index < kRegisterCount ? HexNumber(arg.substr(equals + 1), 4) : std::nullopt;
    if (!value || given[index]) {
      context.err << "kfscreen int10: bad register word '" << arg << "'\n" << kInt10Usage;
      return 2;
    }
    given[index] = true;
    regs.*kRegisterNames[index].field = static_cast<std::uint16_t>(*value);
  }
  Int10(context.adapter, regs);
  std::string line;
  for (const NamedRegister& named : kRegisterNames)
    line += std::string(line.empty() ? "" : " ") + named.name + "=" + Hex4(regs.*named.field);
  context.out << line << "\n";
  return 0;
}

int PutCommand(ScreenCommandContext& context) {
  Adapter& adapter = context.adapter;
  const std::vector<std::string>& args = context.args;
  if (args.size() != 4) {
    context.err << kPutUsage;
    return 2;
  }
  const auto row = WholeNumberIn(args[0], 1, adapter.TextRows());
  const auto col = WholeNumberIn(args[1], 1, adapter.Columns());
  const auto attr = HexNumber(args[2], 2);
  if (!row || !col || !attr) {
    context.err << "kfscreen put: ROW must be 1 to " << adapter.TextRows() << ", COL 1 to "
                << adapter.Columns() << ", ATTR two hex digits\n"
                << kPutUsage;
    return 2;
  }
  std::string codes;
  for (std::string_view text = args[3]; !text.empty();) {
    const Utf8Char decoded = DecodeUtf8(text);
    const auto cp = decoded.codePoint;
    if (!cp) {
      context.err << "kfscreen put: TEXT is not valid UTF-8\n";
      return 2;
    }
    const auto code = UnicodeToCp437(*cp);
    if (!code) {
      char shown[16];
      std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(*cp));
      context.err << "kfscreen put: " << shown << " has no form in code page 437\n";
      return 2;
    }
    codes += static_cast<char>(*code);
    text.remove_prefix(decoded.length);
  }
  const long first = static_cast<long>(*row - 1) * adapter.Columns() + (*col - 1);
  adapter.WriteCells(first, reinterpret_cast<const std::uint8_t*>(codes.data()), codes.size(),
                     static_cast<std::uint8_t>(*attr), false);
  return 0;
}

}  // namespace kf
