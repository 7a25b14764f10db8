#include "platform/machine/scripted_machine.h"

namespace kf {

namespace {
std::unique_ptr<AdapterState> FreshState(AdapterKind kind) {
  auto state = std::make_unique<AdapterState>();
  InitialiseAdapterState(*state, kind);
  return state;
}
}  // namespace

ScriptedMachine::ScriptedMachine(AdapterKind kind)
    : state_(FreshState(kind)), machine_{Adapter(*state_), keyboard, speaker, clock, host} {}

void ScriptedMachine::TypeText(std::string_view text) {
  for (char c : text) PressKey(static_cast<std::uint8_t>(c));
}

int ScriptedMachine::Run(const ProgramMain& main, const std::vector<std::string>& args,
                         std::string_view name) {
  return RunProgram(machine_, main, args, name);
}

std::string ScriptedMachine::RowText(int row) const {
  std::string text;
  const Adapter& a = machine_.adapter;
  for (int col = 0; col < a.Columns(); ++col) text += static_cast<char>(a.CharAt(row - 1, col));
  return text;
}

std::vector<std::uint8_t> ScriptedMachine::RowAttributes(int row) const {
  std::vector<std::uint8_t> attrs;
  const Adapter& a = machine_.adapter;
  for (int col = 0; col < a.Columns(); ++col) attrs.push_back(a.AttrAt(row - 1, col));
  return attrs;
}

std::uint8_t ScriptedMachine::CharAt(int row, int col) const {
  return machine_.adapter.CharAt(row - 1, col - 1);
}

std::uint8_t ScriptedMachine::AttrAt(int row, int col) const {
  return machine_.adapter.AttrAt(row - 1, col - 1);
}

}  // namespace kf
