#include "platform/adapter/kinds.h"

#include <array>

namespace kf {
namespace {

// Indexed by AdapterKind.
constexpr std::array<KindTraits, kAdapterKindCount> kTraits{{
    {"vga", true, 0x08, true, false, true, true, 8, CursorEmulation::kVga, 400, 16, 9},
    {"ega", false, 0x00, true, false, true, false, 4, CursorEmulation::kEga, 350, 14, 8},
    {"ega-mono", false, 0x00, true, true, true, false, 4, CursorEmulation::kEga, 350, 14, 9},
    {"mcga", true, 0x0C, false, false, true, true, 4, CursorEmulation::kVga, 400, 16, 8},
    {"cga", false, 0x00, false, false, false, false, 0, CursorEmulation::kNone, 200, 8, 8},
    {"mda", false, 0x00, false, true, false, false, 0, CursorEmulation::kNone, 350, 14, 9},
    // VGA hardware behind a BIOS that answers neither identification call.
    {"legacy", false, 0x00, false, false, true, true, 8, CursorEmulation::kVga, 400, 16, 9},
}};

}  // namespace

const KindTraits& TraitsOf(AdapterKind kind) {
  auto index = static_cast<std::size_t>(kind);
  if (index >= kTraits.size()) index = 0;
  return kTraits[index];
}

std::optional<AdapterKind> KindFromName(std::string_view name) {
  for (std::size_t i = 0; i < kTraits.size(); ++i) {
    if (kTraits[i].name == name) return static_cast<AdapterKind>(i);
  }
  return std::nullopt;
}

}  // namespace kf
