// Does nothing, linked with the C++ runtime alone: the floor for a tool's start-up time.
#include <iostream>

int main() {
  std::cout.flush();  // a use of libstdc++, so the program loads it as the tools do
  return 0;
}
