// fontreset: turns dual character-set mode off; block 1 keeps its glyphs.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace kf {

void FontresetMain(Machine& machine, const std::vector<std::string>& args);

}  // namespace kf
