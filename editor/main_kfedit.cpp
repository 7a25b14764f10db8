#include "editor/editor.h"
#include "frontend/host/real_machine.h"

int main(int argc, char** argv) {
  return kf::RunOnRealMachine(argc, argv, "kfedit", kf::KfeditMain, {.fullScreen = true});
}
