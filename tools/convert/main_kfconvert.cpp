#include <iostream>
#include <string>

#include "platform/common/process_start.h"
#include "tools/convert/kfconvert.h"

int main(int argc, char** argv) {
  if (std::string error; !kf::PrepareProcessStart(error)) {
    std::cerr << "kfconvert: " << error << "\n";
    return 1;
  }
  return kf::RunKfconvert(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
