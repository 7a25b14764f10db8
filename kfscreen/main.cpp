#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "kfscreen/commands.h"
#include "kfscreen/pixel_commands.h"
#include "platform/adapterfile/adapter_file.h"
#include "platform/common/kfont_version.h"
#include "platform/common/process_start.h"

namespace {

// A command that only looks works on a copy taken whole, so it never shows another program's
// service half done and never holds the card while its output waits on a slow reader.
enum class Access { kCopy, kCard };

struct NamedCommand {
  const char* name;
  kf::ScreenCommand run;
  Access access;
};

constexpr NamedCommand kCommands[] = {
    {"show", kf::ShowCommand, Access::kCopy},   {"info", kf::InfoCommand, Access::kCopy},
    {"font", kf::FontCommand, Access::kCopy},   {"reset", kf::ResetCommand, Access::kCard},
    {"png", kf::PngCommand, Access::kCopy},     {"window", kf::WindowCommand, Access::kCard},
    {"int10", kf::Int10Command, Access::kCard}, {"put", kf::PutCommand, Access::kCard},
};

constexpr const char* kHelp =
    "usage: kfscreen COMMAND [ARGS]\n"
    "The virtual EGA/VGA adapter ($KF_ADAPTER, else a private per-user file).\n"
    "  show [--plain] [--attributes]  the screen as text (or each cell's attribute in hex)\n"
    "  show --sixel|--kitty [--blink-off] [--cursor-off] [--scale N]\n"
    "                                 the picture of png as a sixel image, or as a kitty\n"
    "                                 graphics image, for a terminal that draws them\n"
    "  info                           mode, rows, fonts and cursor as key=value lines\n"
    "  font BLOCK FILE                the 256 glyphs of a font block as a 4096-byte font file\n"
    "  reset [KIND]                   power the adapter on afresh: vga (default), ega,\n"
    "                                 ega-mono, mcga, cga, mda or legacy\n"
    "  png FILE [--blink-off] [--cursor-off] [--scale N]\n"
    "                                 the screen as the card draws it, as a PNG file;\n"
    "                                 the off phase of blinking text or of the cursor;\n"
    "                                 --scale 2 (up to 4) for a bigger picture\n"
    "  window [--timeout SECONDS]     a live window on the card; closes with Escape, its\n"
    "                                 close button or the timeout (status 3: no display)\n"
    "  int10 REG=HEX...               calls the video BIOS with AX BX CX DX ES BP (others 0)\n"
    "                                 and prints the registers it returns\n"
    "  put ROW COL ATTR TEXT          a direct write of TEXT (UTF-8, shown in code page 437)\n"
    "                                 from ROW and COL (from 1) in attribute ATTR (hex)\n"
    "  --version                      the version of kfont\n";

}  // namespace

int main(int argc, char** argv) {
  if (std::string error; !kf::PrepareProcessStart(error)) {
    std::cerr << "kfscreen: " << error << "\n";
    return 1;
  }
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    (argc < 2 ? std::cerr : std::cout) << kHelp;
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::cout << "kfscreen " << kf::kKfontVersion << "\n";
    return 0;
  }
  const NamedCommand* command = nullptr;
  for (const NamedCommand& candidate : kCommands)
    if (std::strcmp(candidate.name, argv[1]) == 0) command = &candidate;
  if (command == nullptr) {
    std::cerr << "kfscreen: unknown command '" << argv[1] << "'\n" << kHelp;
    return 2;
  }
  std::string error;
  std::ostringstream warnings;
  auto mapped = kf::MappedAdapter::OpenUsers(warnings, error);
  std::cerr << warnings.str();
  if (!mapped) {
    std::cerr << "kfscreen: " << error << "\n";
    return 1;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  kf::ScreenCommand run = command->run;
  const auto picture = [&args](const char* option) {
    return std::find(args.begin(), args.end(), option) != args.end();
  };
  if (run == kf::ShowCommand && (picture("--sixel") || picture("--kitty")))
    run = kf::TerminalPictureCommand;  // the card's pixels rather than its text
  kf::Adapter card = mapped->Card();
  kf::AdapterState copy;
  if (command->access == Access::kCopy) kf::CopyCardState(card, copy);
  kf::Adapter adapter = command->access == Access::kCopy ? kf::Adapter(copy) : card;
  kf::ScreenCommandContext context{adapter, args, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1};
  const int status = run(context);
  std::cout.flush();
  return std::cout ? status : 1;
}
