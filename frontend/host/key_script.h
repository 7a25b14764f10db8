// KF_KEYS=FILE: the keyboard reads a script of keys instead of a terminal, so a program runs
// unattended. Tokens are separated by blanks and line ends: a bare word types its characters,
// a double-quoted text types its characters blanks included, and <Name> is a named key.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace kf {

inline constexpr int kBadKeyScriptStatus = 2;

// The keys of a script's text; false, with "line N: ..." naming the bad token, otherwise.
bool ParseKeyScript(std::string_view text, std::vector<KeyEvent>& keys, std::string& error);
// The same for a file; the error also names the file.
bool LoadKeyScript(const std::string& path, std::vector<KeyEvent>& keys, std::string& error);

class ScriptKeyboard : public Keyboard {
 public:
  explicit ScriptKeyboard(const std::vector<KeyEvent>& keys) : keys_(keys.begin(), keys.end()) {}
  // Throws KeyScriptExhausted once the script has run out.
  KeyEvent ReadKey() override;
  bool KeyPressed() override { return !keys_.empty(); }
  // A script's keys are typed as the program waits for them, so none are ahead to be dropped.
  void Flush() override {}

 private:
  std::deque<KeyEvent> keys_;
};

}  // namespace kf
