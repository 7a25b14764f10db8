#include "frontend/render/png_file.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace kf {
namespace {

constexpr std::size_t kMaxPaletteEntries = 256;

// A text screen has a handful of colours: as palette indices the image is a third of the data
// for zlib (a sixth once libpng packs 16 colours into 4 bits), which makes the write fast.
class PaletteBuilder {
 public:
  // The colour's index, or false once there are more colours than a palette holds.
  bool IndexOf(std::uint32_t colour, std::uint8_t& index) {
    // A glyph row alternates between two colours: remember the last two.
    for (const Recent& recent : recent_)
      if (recent.valid && recent.colour == colour) {
        index = recent.index;
        return true;
      }
    std::size_t at = 0;
    while (at < colours_.size() && colours_[at] != colour) ++at;
    if (at == colours_.size()) {
      if (colours_.size() == kMaxPaletteEntries) return false;
      colours_.push_back(colour);
    }
    index = static_cast<std::uint8_t>(at);
    recent_[1] = recent_[0];
    recent_[0] = {true, colour, index};
    return true;
  }

  std::vector<std::uint8_t> Rgb() const {
    std::vector<std::uint8_t> palette;
    for (std::uint32_t colour : colours_) {
      palette.push_back(static_cast<std::uint8_t>(colour >> 16));
      palette.push_back(static_cast<std::uint8_t>(colour >> 8));
      palette.push_back(static_cast<std::uint8_t>(colour));
    }
    return palette;
  }

 private:
  struct Recent {
    bool valid = false;
    std::uint32_t colour = 0;
    std::uint8_t index = 0;
  };
  Recent recent_[2];
  std::vector<std::uint32_t> colours_;
};

bool ToPalette(const Frame& frame, std::vector<std::uint8_t>& indices,
               std::vector<std::uint8_t>& palette) {
  PaletteBuilder builder;
  indices.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
  const std::uint8_t* pixel = frame.rgb.data();
  for (std::uint8_t& index : indices) {
    if (!builder.IndexOf(static_cast<std::uint32_t>(pixel[0] << 16 | pixel[1] << 8 | pixel[2]),
                         index))
      return false;
    pixel += 3;
  }
  palette = builder.Rgb();
  return true;
}

}  // namespace

bool WritePng(const Frame& frame, const std::string& path, std::string& error) {
  if (frame.width <= 0 || frame.height <= 0) {
    error = "the frame is empty";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.flags = PNG_IMAGE_FLAG_FAST;
  std::vector<std::uint8_t> indices, palette;
  const void* pixels = frame.rgb.data();
  const void* colourmap = nullptr;
  if (ToPalette(frame, indices, palette)) {
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(palette.size() / 3);
    pixels = indices.data();
    colourmap = palette.data();
  } else {
    image.format = PNG_FORMAT_RGB;
  }
  // On failure libpng has already removed a half-written file and put the cause in `message`.
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, colourmap) == 0) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace kf
