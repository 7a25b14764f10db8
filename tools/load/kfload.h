// kfload: loads a run of glyphs from a font file into font block 1 and turns dual
// character-set mode on.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace kf {

inline constexpr std::size_t kFontFileBytes = 4096;

void KfloadMain(Machine& machine, const std::vector<std::string>& args);

}  // namespace kf
