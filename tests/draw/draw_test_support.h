// Running kfdraw in-process on a scripted PC: keys and mouse reports written as a KF_KEYS
// script, the card as it stood when the script ran out (kfdraw gives the card back on its way
// out), and screen rows as text.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "draw/kfdraw.h"
#include "frontend/host/key_script.h"
#include "platform/common/cp437.h"
#include "platform/machine/scripted_machine.h"

namespace kf::test {

// Keeps a copy of the card at the moment its keys run out.
class SnapshotKeyboard : public ScriptedKeyboard {
 public:
  explicit SnapshotKeyboard(Adapter adapter)
      : ScriptedKeyboard(Typing::kOnDemand), adapter_(adapter) {
    beforeRead = [this] {
      if (keys.empty()) atEnd = std::make_unique<AdapterState>(adapter_.State());
    };
  }

  std::unique_ptr<AdapterState> atEnd;

 private:
  Adapter adapter_;
};

struct DrawRun {
  ScriptedMachine sm;
  SnapshotKeyboard keyboard{sm.adapter()};
  Machine machine{sm.adapter(), keyboard, sm.speaker, sm.clock, sm.host};
  int status = -1;

  // Runs kfdraw with `args` on the keys of `script`.
  void Run(const std::string& script, const std::vector<std::string>& args = {}) {
    std::vector<KeyEvent> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(script, keys, error)) << error;
    keyboard.keys.assign(keys.begin(), keys.end());
    status = RunProgram(machine, KfdrawMain, args, "kfdraw");
  }
  bool RanOut() const { return keyboard.atEnd != nullptr; }

  // The card when the keys ran out.
  Adapter Shown() const { return Adapter(*keyboard.atEnd); }
  // A row (1-based) as it was shown, in UTF-8, blanks at the end left off.
  std::string Row(int row) const {
    std::string bytes;
    const Adapter shown = Shown();
    for (int col = 0; col < shown.Columns(); ++col)
      bytes += static_cast<char>(shown.CharAt(row - 1, col));
    std::string text = Cp437ToUtf8(bytes);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::uint8_t AttrAt(int row, int col) const { return Shown().AttrAt(row - 1, col - 1); }
  std::uint8_t CharAt(int row, int col) const { return Shown().CharAt(row - 1, col - 1); }
  int Beeps() const { return static_cast<int>(sm.speaker.tones.size()); }
};

// The screen cell of a pixel as a "COL,ROW" for a mouse token.
inline std::string PixelCell(int row, int col) {
  return std::to_string(PixelScreenCol(col)) + "," + std::to_string(PixelScreenRow(row));
}

}  // namespace kf::test
