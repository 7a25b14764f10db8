#include "editor/editor.h"
#include "frontend/host/full_screen_host.h"

int main(int argc, char** argv) {
  return kf::RunFullScreenOnRealMachine(argc, argv, "kfedit", kf::KfeditMain);
}
