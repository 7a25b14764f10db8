#include "frontend/render/sixel_image.h"

#include <sixel.h>

#include <vector>

namespace kf {
namespace {

constexpr std::size_t kMaxRegisters = 256;
// libsixel wants at least two colour registers even for a screen of one colour.
constexpr std::size_t kMinRegisters = 2;

// The frame as colour-register indices, with the colours in register order. The card's
// screens use a handful of colours, so every pixel keeps its exact colour.
class IndexedFrame {
 public:
  bool Build(const Frame& frame) {
    indices_.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    const std::uint8_t* pixel = frame.rgb.data();
    for (std::uint8_t& index : indices_) {
      if (!IndexOf(Rgb{pixel[0], pixel[1], pixel[2]}, index)) return false;
      pixel += kBytesPerPixel;
    }
    while (colours_.size() < kMinRegisters) colours_.push_back({});
    return true;
  }
  std::vector<std::uint8_t>& Indices() { return indices_; }
  std::vector<std::uint8_t> Palette() const {
    std::vector<std::uint8_t> palette;
    for (const Rgb& colour : colours_)
      palette.insert(palette.end(), {colour.r, colour.g, colour.b});
    return palette;
  }
  int Colours() const { return static_cast<int>(colours_.size()); }

 private:
  bool IndexOf(Rgb colour, std::uint8_t& index) {
    if (last_ < colours_.size() && colours_[last_] == colour) {
      index = static_cast<std::uint8_t>(last_);
      return true;
    }
    std::size_t at = 0;
    while (at < colours_.size() && !(colours_[at] == colour)) ++at;
    if (at == colours_.size()) {
      if (at == kMaxRegisters) return false;
      colours_.push_back(colour);
    }
    last_ = at;
    index = static_cast<std::uint8_t>(at);
    return true;
  }

  std::vector<std::uint8_t> indices_;
  std::vector<Rgb> colours_;
  std::size_t last_ = 0;
};

int AppendOutput(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

// libsixel's objects, given back on every way out.
struct SixelObjects {
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  ~SixelObjects() {
    if (dither != nullptr) sixel_dither_unref(dither);
    if (output != nullptr) sixel_output_unref(output);
  }
};

bool Failed(SIXELSTATUS status, std::string& error) {
  if (SIXEL_SUCCEEDED(status)) return false;
  error = std::string("sixel encoding failed: ") + sixel_helper_format_error(status);
  return true;
}

}  // namespace

bool AppendSixel(const Frame& frame, std::string& sixel, std::string& error) {
  if (frame.width < 1 || frame.height < 1) {
    error = "an empty picture has no sixel image";
    return false;
  }
  IndexedFrame indexed;
  if (!indexed.Build(frame)) {
    error = "the picture has more colours than a sixel image's 256 registers";
    return false;
  }
  std::string encoded;
  SixelObjects sixelObjects;
  if (Failed(sixel_output_new(&sixelObjects.output, AppendOutput, &encoded, nullptr), error) ||
      Failed(sixel_dither_new(&sixelObjects.dither, indexed.Colours(), nullptr), error))
    return false;
  std::vector<std::uint8_t> palette = indexed.Palette();
  sixel_dither_set_palette(sixelObjects.dither, palette.data());
  sixel_dither_set_pixelformat(sixelObjects.dither, SIXEL_PIXELFORMAT_PAL8);
  sixel_output_set_palette_type(sixelObjects.output, SIXEL_PALETTETYPE_RGB);
  // Nearly half the bytes of the default for a text screen, in about the same time.
  sixel_output_set_encode_policy(sixelObjects.output, SIXEL_ENCODEPOLICY_SIZE);
  if (Failed(sixel_encode(indexed.Indices().data(), frame.width, frame.height, 8,
                          sixelObjects.dither, sixelObjects.output),
             error))
    return false;
  sixel.append(encoded);
  return true;
}

}  // namespace kf
