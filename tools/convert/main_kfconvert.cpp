#include <iostream>

#include "tools/convert/kfconvert.h"

int main(int argc, char** argv) {
  return kf::RunKfconvert(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
