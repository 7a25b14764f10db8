// Shared by the kfconvert tests: running the tool in-process, and fonts to feed it.
#pragma once

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/convert/font_formats.h"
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

inline std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

inline std::string AsString(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline std::vector<std::uint8_t> AsBytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline int LineCount(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

}  // namespace kf::test
