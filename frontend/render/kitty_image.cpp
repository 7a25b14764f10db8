#include "frontend/render/kitty_image.h"

#include <zlib.h>

#include <array>
#include <vector>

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
  if (placement.cursorStays) keys += ",C=1";
  return keys;
}

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::uint8_t kBitDepth8 = 8, kBitDepth4 = 4;
constexpr std::uint8_t kColourTypeRgb = 2, kColourTypePalette = 3;
constexpr std::size_t kMaxPalette = 256, kMaxNibblePalette = 16;
constexpr std::uint8_t kNoFilter = 0;

void AppendUint32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void AppendChunk(std::string& png, std::string_view type, std::string_view data) {
  AppendUint32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png += type;
  png += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(png.data() + start);
  AppendUint32(png,
               static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(png.size() - start))));
}

// The frame's colours in order of first use, and each pixel's index; false past 256.
bool Palette(const Frame& frame, std::vector<Rgb>& colours, std::vector<std::uint8_t>& indices) {
  indices.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
  const std::uint8_t* pixel = frame.rgb.data();
  std::size_t last = 0;
  for (std::uint8_t& index : indices) {
    const Rgb colour{pixel[0], pixel[1], pixel[2]};
    pixel += kBytesPerPixel;
    if (last < colours.size() && colours[last] == colour) {
      index = static_cast<std::uint8_t>(last);
      continue;
    }
    last = 0;
    while (last < colours.size() && !(colours[last] == colour)) ++last;
    if (last == colours.size()) {
      if (colours.size() == kMaxPalette) return false;
      colours.push_back(colour);
    }
    index = static_cast<std::uint8_t>(last);
  }
  return true;
}

// The image rows as PNG scan lines, each after its filter byte: palette indices (two to a
// byte where 16 colours do) or RGB.
std::string ScanLines(const Frame& frame, const std::vector<std::uint8_t>& indices,
                      std::uint8_t colourType, std::uint8_t depth) {
  std::string lines;
  const std::size_t width = static_cast<std::size_t>(frame.width);
  for (int y = 0; y < frame.height; ++y) {
    lines += static_cast<char>(kNoFilter);
    const std::size_t row = static_cast<std::size_t>(y) * width;
    if (colourType == kColourTypeRgb) {
      lines.append(reinterpret_cast<const char*>(frame.rgb.data()) + row * kBytesPerPixel,
                   width * kBytesPerPixel);
    } else if (depth == kBitDepth4) {
      for (std::size_t x = 0; x < width; x += 2) {
        const unsigned low = x + 1 < width ? indices[row + x + 1] : 0u;
        lines += static_cast<char>(indices[row + x] << 4 | low);
      }
    } else {
      lines.append(reinterpret_cast<const char*>(indices.data()) + row, width);
    }
  }
  return lines;
}

// The frame as a PNG stream: a palette image where the colours fit one, else RGB.
bool EncodePng(const Frame& frame, std::string& png, std::string& error) {
  if (frame.width < 1 || frame.height < 1) {
    error = "an empty picture has no image";
    return false;
  }
  std::vector<Rgb> colours;
  std::vector<std::uint8_t> indices;
  const bool palette = Palette(frame, colours, indices);
  const std::uint8_t colourType = palette ? kColourTypePalette : kColourTypeRgb;
  const std::uint8_t depth =
      palette && colours.size() <= kMaxNibblePalette ? kBitDepth4 : kBitDepth8;
  std::string header;
  AppendUint32(header, static_cast<std::uint32_t>(frame.width));
  AppendUint32(header, static_cast<std::uint32_t>(frame.height));
  header += static_cast<char>(depth);
  header += static_cast<char>(colourType);
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace
  const std::string lines = ScanLines(frame, indices, colourType, depth);
  uLongf packedSize = compressBound(static_cast<uLong>(lines.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(lines.data()), static_cast<uLong>(lines.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    error = "the picture could not be compressed";
    return false;
  }
  packed.resize(packedSize);
  png = kPngSignature;
  AppendChunk(png, "IHDR", header);
  if (palette) {
    std::string entries;
    for (const Rgb& colour : colours) {
      entries += static_cast<char>(colour.r);
      entries += static_cast<char>(colour.g);
      entries += static_cast<char>(colour.b);
    }
    AppendChunk(png, "PLTE", entries);
  }
  AppendChunk(png, "IDAT", packed);
  AppendChunk(png, "IEND", {});
  return true;
}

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

}  // namespace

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
