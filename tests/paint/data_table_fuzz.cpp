// Reads and paints arbitrary bytes as a data table. The first byte picks the screen (25 or 50
// rows, VGA or EGA); the rest is the table. Besides the sanitizers' checks, text memory past
// the screen and the character generator must come out as they went in, and the table read
// one byte at a time (every field across a refill, so never on the reader's fast paths) must
// give the same records as the table read whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kits/crt/crt.h"
#include "platform/dos/dos.h"
#include "platform/machine/scripted_machine.h"
#include "tools/paint/tablepaint.h"

namespace {

constexpr std::uint8_t kCanary = 0xA5;

class TrickleByteSource : public kf::ByteSource {
 public:
  explicit TrickleByteSource(std::string_view bytes) : inner_(bytes) {}
  std::size_t Read(std::uint8_t* to, std::size_t) override { return inner_.Read(to, 1); }

 private:
  kf::MemoryByteSource inner_;
};

// Every record's fields in one string, and whether the table ended inside a record.
std::string ReadAll(kf::ByteSource& source) {
  std::string all;
  kf::DataTableReader reader(source, "fuzz table");
  kf::DataTableRecord r;
  try {
    while (!reader.AtEnd()) {
      reader.ReadRecord(r);
      all.append(r.command.View()).append(1, '\0').append(r.text.View()).append(1, '\0');
      for (std::int16_t n : {r.fg, r.bg, r.x1, r.y1, r.x2, r.y2}) all += std::to_string(n) + ',';
    }
  } catch (const kf::RunTimeError&) {
    all += "ended inside a record";
  }
  return all;
}

kf::AdapterKind KindFor(std::uint8_t selector) {
  return (selector & 2) != 0 ? kf::AdapterKind::kEga : kf::AdapterKind::kVga;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kf::ScriptedMachine sm(KindFor(data[0]));
  if ((data[0] & 1) != 0) kf::Crt(sm.machine()).SelectFont8x8(true);
  kf::AdapterState& state = sm.state();
  const std::size_t screenBytes = static_cast<std::size_t>(sm.adapter().TextRows()) *
                                  static_cast<std::size_t>(sm.adapter().Columns()) * 2;
  std::memset(state.text + screenBytes, kCanary, kf::kTextMemorySize - screenBytes);
  const std::vector<std::uint8_t> plane2(state.plane2, state.plane2 + kf::kPlane2Size);

  const std::string_view table(reinterpret_cast<const char*>(data + 1), size - 1);
  kf::MemoryByteSource whole(table);
  TrickleByteSource trickle(table);
  if (ReadAll(whole) != ReadAll(trickle)) std::abort();
  sm.Run([&](kf::Machine& machine, const std::vector<std::string>&) {
    kf::Crt crt(machine);
    crt.Start();
    kf::MemoryByteSource source(table);
    kf::PaintDataTable(crt, source, "fuzz table");
  });

  for (std::size_t i = screenBytes; i < kf::kTextMemorySize; ++i)
    if (state.text[i] != kCanary) std::abort();
  if (std::memcmp(plane2.data(), state.plane2, kf::kPlane2Size) != 0) std::abort();
  return 0;
}
