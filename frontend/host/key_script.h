// KF_KEYS=FILE: the keyboard reads a script of keys instead of a terminal, so a program runs
// unattended. Tokens are separated by blanks and line ends: a bare word types its characters,
// a double-quoted text types its characters blanks included, and <Name> is a named key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/scripted_keyboard.h"

namespace kf {

inline constexpr int kBadKeyScriptStatus = 2;

// The named keys, <Name> in a script (Up ... Ctrl-C), case ignored; the one table of them, which
// tests that type keys use too.
std::optional<KeyEvent> NamedKey(std::string_view name);

// The keys of a script's text; false, with "line N: ..." naming the bad token, otherwise.
bool ParseKeyScript(std::string_view text, std::vector<KeyEvent>& keys, std::string& error);
// The same for a file; the error also names the file.
bool LoadKeyScript(const std::string& path, std::vector<KeyEvent>& keys, std::string& error);

}  // namespace kf
