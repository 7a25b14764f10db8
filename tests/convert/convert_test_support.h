// Shared by the kfconvert tests: running the tool in-process.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fonts/font_test_support.h"
#include "tools/convert/kfconvert.h"

namespace kf::test {

struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

inline ToolRun RunConvert(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  ToolRun run;
  run.status = RunKfconvert(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace kf::test
