#include "frontend/host/real_machine.h"
#include "tools/display/display_tools.h"

int main(int argc, char** argv) {
  return kf::RunOnRealMachine(argc, argv, "linecount", kf::LinecountMain);
}
