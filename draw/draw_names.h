// File names are UTF-8 on the disk and in the command line, and code page 437 on the card's
// screen and in its fields: the forms between them.
#pragma once

#include <optional>
#include <string>

namespace kf {

// The name as the field edits it; none when it has a character code page 437 lacks (such a
// name is not offered, for it could not come back whole).
std::optional<std::string> NameInField(const std::string& utf8);
// The name a field's text gives on the disk.
std::string NameFromField(const std::string& cp437);
// The name for the screen: what code page 437 lacks as '?'.
std::string ShownName(const std::string& utf8);

}  // namespace kf
