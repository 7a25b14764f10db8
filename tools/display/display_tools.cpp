#include "tools/display/display_tools.h"

#include "kits/crt/crt.h"

namespace kf {
namespace {

// Only a to z change, as DOS's UpCase does.
std::string UpperCaseAscii(std::string word) {
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return word;
}

}  // namespace

void TallmodeMain(Machine& machine, const std::vector<std::string>& args) {
  Crt crt(machine);
  crt.Start();
  const std::string word = args.empty() ? std::string() : UpperCaseAscii(args[0]);
  if (word == "ON")
    crt.SelectFont8x8(true);
  else if (word == "OFF")
    crt.SelectFont8x8(false);
  crt.NormalCursor();
}

void LinecountMain(Machine& machine, const std::vector<std::string>&) {
  Crt crt(machine);
  crt.Start();
  crt.WriteLn("Total number of screen lines is:" + std::to_string(crt.ScreenRows()));
}

void AdaptercheckMain(Machine& machine, const std::vector<std::string>&) {
  Crt crt(machine);
  crt.Start();
  const bool fit = crt.DisplayType() == kDisplayEga || crt.DisplayType() == kDisplayVga;
  crt.WriteLn(fit ? "Video adaptor OK." : "Video adaptor not compatible.");
}

}  // namespace kf
