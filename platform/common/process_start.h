// What every program does before it opens anything, whatever state it was started in.
#pragma once

#include <string>

namespace kf {

// Descriptors 0, 1 and 2 are made open (on /dev/null where they were closed), so that no file
// the program opens takes one of their numbers and is then read or written as a standard
// stream; a write to a closed pipe, or past the file-size limit, becomes an ordinary failed
// write instead of a signal that kills. False, with the reason, when that cannot be done.
bool PrepareProcessStart(std::string& error);

}  // namespace kf
