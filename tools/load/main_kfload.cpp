#include "frontend/host/real_machine.h"
#include "tools/load/kfload.h"

int main(int argc, char** argv) {
  return kf::RunOnRealMachine(argc, argv, "kfload", kf::KfloadMain);
}
