// kfload: loads a run of glyphs from a font file into font block 1 and turns dual
// character-set mode on.
#pragma once

#include <string>
#include <vector>

#include "platform/common/text_screen.h"
#include "platform/machine/machine.h"

namespace kf {

void KfloadMain(Machine& machine, const std::vector<std::string>& args);

}  // namespace kf
