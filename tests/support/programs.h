// Whether a program the outside-tool tests need is installed, and the skip when it is not.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace kf::test {

inline bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace kf::test

#define REQUIRE_PROGRAM(name)                                                     \
  do {                                                                            \
    if (!::kf::test::HaveProgram(name)) {                                         \
      GTEST_SKIP() << name << " is not installed (scripts/setup.sh installs it)"; \
    }                                                                             \
  } while (false)
