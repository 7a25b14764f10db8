// The scripted PC for tests: a fresh in-memory adapter, keys typed ahead, and a speaker, clock
// and console that record instead of acting.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/scripted_keyboard.h"

namespace kf {

class RecordingSpeaker : public Speaker {
 public:
  struct Tone {
    unsigned hz, ms;
    bool operator==(const Tone&) const = default;
  };
  void Tone(unsigned hz, unsigned ms) override { tones.push_back({hz, ms}); }
  std::vector<struct Tone> tones;
};

class RecordingClock : public Clock {
 public:
  void Delay(unsigned ms) override { delayedMs += ms; }
  unsigned long delayedMs = 0;
};

class RecordingHost : public ScreenHost {
 public:
  void TextOutput(std::string_view bytes) override { output.append(bytes); }
  void ConsoleMessage(std::string_view text) override { console.append(text); }
  std::string output;
  std::string console;
};

class ScriptedMachine {
 public:
  explicit ScriptedMachine(AdapterKind kind = AdapterKind::kVga);

  Machine& machine() { return machine_; }
  Adapter& adapter() { return machine_.adapter; }
  AdapterState& state() { return *state_; }

  // Queues the characters of `text`, one key each.
  void TypeText(std::string_view text);
  void PressKey(std::uint8_t ch, std::uint8_t scan = 0) {
    keyboard.keys.push_back(KeyEvent::Char(ch, scan));
  }
  void PressExtended(std::uint8_t scan) { keyboard.keys.push_back(KeyEvent::Extended(scan)); }
  void PressEvent(KeyEvent event) { keyboard.keys.push_back(event); }

  // Runs a program main on this machine, as its front end would.
  int Run(const ProgramMain& main, const std::vector<std::string>& args = {},
          std::string_view name = "program");

  // The characters of a screen row (1-based), as bytes; and its attribute bytes.
  std::string RowText(int row) const;
  std::vector<std::uint8_t> RowAttributes(int row) const;
  std::uint8_t CharAt(int row, int col) const;  // 1-based
  std::uint8_t AttrAt(int row, int col) const;  // 1-based

  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  RecordingClock clock;
  RecordingHost host;

 private:
  std::unique_ptr<AdapterState> state_;
  Machine machine_;
};

}  // namespace kf
