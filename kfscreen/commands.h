// The adapter's own utility: each subcommand works on the mapped adapter.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adapter/adapter.h"

namespace kf {

struct ScreenCommandContext {
  Adapter& adapter;
  const std::vector<std::string>& args;  // after the subcommand's name
  std::ostream& out;
  std::ostream& err;
  bool outIsTerminal = false;
};

using ScreenCommand = int (*)(ScreenCommandContext&);

int ShowCommand(ScreenCommandContext& context);
int InfoCommand(ScreenCommandContext& context);
int FontCommand(ScreenCommandContext& context);
int ResetCommand(ScreenCommandContext& context);
int Int10Command(ScreenCommandContext& context);
int PutCommand(ScreenCommandContext& context);

// The text of `kfscreen show` for the current screen.
std::string ScreenAsText(const Adapter& adapter, bool colours);
std::string ScreenAttributes(const Adapter& adapter);
std::string AdapterInfo(Adapter& adapter);

}  // namespace kf
