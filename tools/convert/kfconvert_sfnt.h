// kfconvert's sfnt side: OTB and TrueType files, and installing them for fontconfig.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kf {

// Whether `args` ask for an sfnt font (an output ending .otb or .ttf, --to otb|ttf) or for
// --install / --uninstall.
bool WantsSfnt(const std::vector<std::string>& args);
int RunSfnt(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kf
