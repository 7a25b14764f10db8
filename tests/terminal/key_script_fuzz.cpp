// Fuzzes the KF_KEYS script parser: any text gives keys or a message naming its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/host/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<kf::KeyEvent> keys;
  std::string error;
  const bool parsed =
      kf::ParseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size), keys, error);
  if (parsed ? keys.size() > size || !error.empty() : error.rfind("line ", 0) != 0)
    __builtin_trap();
  return 0;
}
