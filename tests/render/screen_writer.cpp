// Changes the adapter file from a process of its own, as the suite's programs do, for the
// window's smoke test and the benchmark.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/adapter/adapter.h"
#include "platform/adapter/bios.h"
#include "platform/adapterfile/adapter_file.h"

namespace {

constexpr const char* kUsage =
    "usage: screen_writer ROW COL ATTR TEXT   write TEXT from row, column (from 0), ATTR in hex\n"
    "       screen_writer --busy              every cell another code and colour\n"
    "       screen_writer --hide-cursor\n";

void FillBusy(kf::Adapter& adapter) {
  for (int row = 0; row < adapter.TextRows(); ++row)
    for (int col = 0; col < adapter.Columns(); ++col)
      adapter.PutCell(row, col, static_cast<std::uint8_t>(row * adapter.Columns() + col),
                      static_cast<std::uint8_t>((row * 3 + col) & 0x7F));
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::string path = kf::AdapterFilePath(error);
  std::ostringstream warnings;
  auto mapped = path.empty() ? nullptr : kf::MappedAdapter::Open(path, warnings, error);
  if (!mapped) {
    std::cerr << "screen_writer: " << error << "\n";
    return 1;
  }
  kf::Adapter adapter(mapped->State());
  if (argc == 2 && std::strcmp(argv[1], "--busy") == 0) {
    FillBusy(adapter);
  } else if (argc == 2 && std::strcmp(argv[1], "--hide-cursor") == 0) {
    kf::bios::SetCursorShape(adapter, 0x20, 0x00);
  } else if (argc == 5) {
    const int row = std::atoi(argv[1]), col = std::atoi(argv[2]);
    const auto attr = static_cast<std::uint8_t>(std::strtoul(argv[3], nullptr, 16));
    for (int i = 0; argv[4][i] != '\0'; ++i)
      adapter.PutCell(row, col + i, static_cast<std::uint8_t>(argv[4][i]), attr);
  } else {
    std::cerr << kUsage;
    return 2;
  }
  return 0;
}
