#include "platform/machine/scripted_keyboard.h"

namespace kf {

KeyEvent ScriptedKeyboard::ReadKey() {
  if (beforeRead) beforeRead();
  if (keys.empty()) throw KeyScriptExhausted{};
  const KeyEvent key = keys.front();
  keys.pop_front();
  return key;
}

}  // namespace kf
