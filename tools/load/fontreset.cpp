#include "tools/load/fontreset.h"

#include "video/video_services.h"

namespace kf {

// No screen kit here: the program writes nothing and touches nothing but the block specifier.
void FontresetMain(Machine& machine, const std::vector<std::string>&) {
  SetBlockSpecifier(machine.adapter, kBlockSpecifierSingle);
}

}  // namespace kf
