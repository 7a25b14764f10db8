// Keys given in advance, handed out in order: the tests' keyboard and the KF_KEYS script's.
// Once the keys run out a read throws KeyScriptExhausted, so nothing waits for ever.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/machine/machine.h"

namespace kf {

class ScriptedKeyboard : public Keyboard {
 public:
  enum class Typing {
    kAhead,     // the keys are in the keyboard buffer already, so a flush drops them
    kOnDemand,  // each key is typed as the program waits for it, so none is ahead to drop
  };

  explicit ScriptedKeyboard(Typing typing = Typing::kAhead,
                            const std::vector<KeyEvent>& script = {})
      : keys(script.begin(), script.end()), typing_(typing) {}

  KeyEvent ReadKey() override;
  bool KeyPressed() override { return !keys.empty(); }
  void Flush() override {
    if (typing_ == Typing::kAhead) keys.clear();
  }

  std::deque<KeyEvent> keys;
  // Runs before each read, so a test can look at the screen as the program left it to wait.
  std::function<void()> beforeRead;

 private:
  Typing typing_;
};

}  // namespace kf
