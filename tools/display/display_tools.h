// tallmode, linecount and adaptercheck: the display mode tools.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace kf {

void TallmodeMain(Machine& machine, const std::vector<std::string>& args);
void LinecountMain(Machine& machine, const std::vector<std::string>& args);
void AdaptercheckMain(Machine& machine, const std::vector<std::string>& args);

}  // namespace kf
