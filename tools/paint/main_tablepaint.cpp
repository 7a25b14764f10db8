/*
 * Hands TablepaintMain to the real machine runner and returns its result.
 */
#include "frontend/host/real_machine.h"
#include "tools/paint/tablepaint.h"

int main(int argc, char** argv) {
  return kf::RunOnRealMachine(argc, argv, "tablepaint", kf::TablepaintMain);
}
