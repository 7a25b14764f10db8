// kfconvert: moves a character set between kfont's font file and the formats of
// font_formats.h, and builds the 512-glyph console font for dual mode.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kf {

// kfconvert's exit statuses besides 0: a command line it cannot take, and a file it could not
// read, convert or write.
inline constexpr int kKfconvertUsageStatus = 2;
inline constexpr int kKfconvertFailureStatus = 1;

// The one line kfconvert writes for a file it could not read, convert or write, naming it;
// the call returns the failure status.
class ConvertFailure {
 public:
  explicit ConvertFailure(std::ostream& err) : err_(err) {}
  int operator()(const std::string& file, const std::string& what) {
    err_ << "kfconvert: " << file << ": " << what << "\n";
    return kKfconvertFailureStatus;
  }

 private:
  std::ostream& err_;
};

// Runs kfconvert on `args` (without the program name); messages go to `out` and `err`.
// Returns the exit status.
int RunKfconvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kf
