#include "tools/load/kfload.h"

#include <array>
#include <cstdint>

#include "kits/crt/crt.h"
#include "platform/common/copyright.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_file.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr std::size_t kMinArguments = 3;
constexpr std::size_t kMaxArguments = 4;

void WriteUsage(Crt& crt) {
  crt.WriteLn(std::string("ZA-Zevo 1.00 - ") + kCopyrightNotice);
  crt.WriteLn();
  crt.WriteLn("Syntax:");
  crt.WriteLn("  ZA-Zevo fontfile firstchar charcount [-e]");
  crt.WriteLn();
  crt.WriteLn("  -e = EGA display adapter");
}

// Only the low 8 bits of the number count; a word that is no number is 0.
std::uint8_t ArgumentByte(const std::string& word) {
  std::int32_t value = 0;
  ConvertNumber(word, value);
  return static_cast<std::uint8_t>(value);
}

}  // namespace

void KfloadMain(Machine& machine, const std::vector<std::string>& args) {
  Crt crt(machine);
  crt.Start();
  if (args.size() < kMinArguments || args.size() > kMaxArguments) {
    WriteUsage(crt);
    return;
  }
  const std::uint8_t firstChar = ArgumentByte(args[1]);
  const std::uint8_t charCount = ArgumentByte(args[2]);

  // The name is used whole: a shortened name would read another file than the one named.
  const std::string& name = args[0];
  DosFile file;
  if (file.Open(name, DosAccess::kReadWrite) != kDosOk) {
    crt.WriteLn("ERROR: Font file \"" + name + "\" not found.");
    return;
  }
  std::array<std::uint8_t, kFontFileBytes> glyphs{};
  if (const int error = file.ReadRecord(glyphs.data(), glyphs.size()); error != kDosOk)
    RunError(error, "read of font file " + name);
  if (const int error = file.Close(); error != kDosOk)
    RunError(error, "close of font file " + name);

  LoadUserFont(machine.adapter, kFontBlock1, kBytesPerGlyph, charCount, firstChar, glyphs.data(),
               glyphs.size());
  SetBlockSpecifier(machine.adapter, kBlockSpecifierDual);
}

}  // namespace kf
