#include "frontend/render/kitty_image.h"

#include "frontend/render/png_file.h"

namespace kf {
namespace {

constexpr std::string_view kCommandStart = "\x1b_G";
constexpr std::string_view kCommandEnd = "\x1b\\";
constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kBitsPerDigit = 6;
constexpr unsigned kDigitMask = 0x3F;

// The keys of the first chunk: transmit and place (a=T) a PNG (f=100), quietly.
std::string FirstKeys(const KittyPlacement& placement) {
  std::string keys = "a=T,f=100,q=2";
  if (placement.imageId != 0) keys += ",i=" + std::to_string(placement.imageId);
  if (placement.placementId != 0) keys += ",p=" + std::to_string(placement.placementId);
  if (placement.zIndex != 0) keys += ",z=" + std::to_string(placement.zIndex);
  if (placement.cursorStays) keys += ",C=1";
  return keys;
}

}  // namespace

std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const unsigned group = static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at])) << 16 |
                           static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
                           static_cast<std::uint8_t>(bytes[at + 2]);
    for (int digit = 3; digit >= 0; --digit)
      out += kBase64Digits[group >> (digit * kBitsPerDigit) & kDigitMask];
  }
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    unsigned group = static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at])) << 16;
    if (left == 2) group |= static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
    out += kBase64Digits[group >> 18 & kDigitMask];
    out += kBase64Digits[group >> 12 & kDigitMask];
    out += left == 2 ? kBase64Digits[group >> 6 & kDigitMask] : '=';
    out += '=';
  }
  return out;
}

bool AppendKittyImage(const Frame& frame, const KittyPlacement& placement, std::string& out,
                      std::string& error) {
  std::string png;
  if (!EncodePng(frame, png, error)) return false;
  const std::string payload = Base64(png);
  for (std::size_t at = 0; at < payload.size(); at += kKittyChunkBytes) {
    const bool last = at + kKittyChunkBytes >= payload.size();
    out += kCommandStart;
    // Later chunks carry only whether more follow (and quiet, so no chunk is answered).
    out += at == 0 ? FirstKeys(placement) : std::string("q=2");
    out += last ? ",m=0;" : ",m=1;";
    out.append(payload, at, kKittyChunkBytes);
    out += kCommandEnd;
  }
  return true;
}

std::string KittyDeleteImage(std::uint32_t imageId) {
  return std::string(kCommandStart) + "a=d,d=I,i=" + std::to_string(imageId) + ",q=2" +
         std::string(kCommandEnd);
}

}  // namespace kf
