#include "frontend/host/real_machine.h"
#include "tools/load/fontreset.h"

int main(int argc, char** argv) {
  return kf::RunOnRealMachine(argc, argv, "fontreset", kf::FontresetMain);
}
