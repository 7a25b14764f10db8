#include "frontend/terminal/terminal_profile.h"

#include <cstdlib>
#include <string_view>

#include "frontend/terminal/bios_keys.h"

// term.h defines capability names as macros (lines, columns, ...): it is kept to this file.
#include <curses.h>
#include <term.h>

namespace kf {
namespace {

// A string capability without its padding ($<5>), or empty when the terminal has none.
std::string StringCap(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string text;
  for (std::string_view rest = value; !rest.empty();) {
    if (rest.starts_with("$<")) {
      const std::size_t end = rest.find('>');
      if (end != std::string_view::npos) {
        rest.remove_prefix(end + 1);
        continue;
      }
    }
    text += rest[0];
    rest.remove_prefix(1);
  }
  return text;
}

void AddKeyStrings(TerminalProfile& profile) {
  const std::pair<const char*, KeyEvent> keys[] = {
      {"kcuu1", KeyEvent::Extended(kScanUp)},
      {"kcud1", KeyEvent::Extended(kScanDown)},
      {"kcub1", KeyEvent::Extended(kScanLeft)},
      {"kcuf1", KeyEvent::Extended(kScanRight)},
      {"kpp", KeyEvent::Extended(kScanPgUp)},
      {"knp", KeyEvent::Extended(kScanPgDn)},
      {"khome", KeyEvent::Extended(kScanHome)},
      {"kend", KeyEvent::Extended(kScanEnd)},
      {"kich1", KeyEvent::Extended(kScanIns)},
      {"kdch1", KeyEvent::Extended(kScanDel)},
      {"kf1", FunctionKey(1)},
      {"kf2", FunctionKey(2)},
      {"kf3", FunctionKey(3)},
      {"kf4", FunctionKey(4)},
      {"kf5", FunctionKey(5)},
      {"kf6", FunctionKey(6)},
      {"kf7", FunctionKey(7)},
      {"kf8", FunctionKey(8)},
      {"kf9", FunctionKey(9)},
      {"kf10", FunctionKey(10)},
      {"kcbt", KeyEvent::Extended(kScanShiftTab)},
  };
  for (const auto& [cap, event] : keys) {
    const std::string bytes = StringCap(cap);
    if (!bytes.empty()) profile.keyStrings.emplace_back(bytes, event);
  }
}

}  // namespace

TerminalProfile AnsiTerminalProfile(std::string name) {
  TerminalProfile profile;
  profile.name = std::move(name);
  return profile;
}

bool LoadTerminalProfile(const char* term, int fd, TerminalProfile& profile, std::string& why) {
  if (term == nullptr || *term == '\0') {
    why = "TERM is not set";
    return false;
  }
  int status = 0;
  if (setupterm(term, fd, &status) != OK) {
    profile = AnsiTerminalProfile(term);
    return true;
  }
  profile = TerminalProfile{};
  profile.name = term;
  const bool addressable = !StringCap("cup").empty();
  if (addressable) {
    profile.enterScreen = StringCap("smcup");
    profile.leaveScreen = StringCap("rmcup");
    profile.hideCursor = StringCap("civis");
    profile.showCursor = StringCap("cnorm");
    profile.autoWrapOff = StringCap("rmam");
    profile.autoWrapOn = StringCap("smam");
    // tmux draws the DECSCUSR shapes whatever its TERM says.
    profile.cursorShapes = !StringCap("Ss").empty() || std::getenv("TMUX") != nullptr;
    const std::string veryVisible = StringCap("cvvis");
    // The Linux console's cursor sizes: cvvis is a block, cnorm the underline.
    if (!profile.cursorShapes && veryVisible.find("?8c") != std::string::npos)
      profile.blockCursor = veryVisible;
    const int colours = tigetnum("colors");
    profile.colours = colours > 0 ? colours : 8;
    profile.mouse = !StringCap("kmous").empty() || !StringCap("XM").empty();
    AddKeyStrings(profile);
  }
  del_curterm(cur_term);
  if (!addressable) {
    why = std::string("the terminal (TERM=") + term + ") cannot place the cursor";
    return false;
  }
  return true;
}

}  // namespace kf
