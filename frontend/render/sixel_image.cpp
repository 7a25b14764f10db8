#include "frontend/render/sixel_image.h"

#include <algorithm>
#include <cstdint>

namespace kf {
namespace {

constexpr std::size_t kMaxRegisters = 256;
constexpr int kSixelBase = 0x3F;  // '?': the sixel with no pixel set
constexpr int kShortestRepeat = 4;  // "!n" pays from four equal sixels on
constexpr int kMaxPercent = 100;
constexpr int kMaxChannel = 255;
// Aspect ratio 1:1, and pixels the image does not set stay as the terminal shows them (P2 1),
// so lines left out of an update keep what an earlier image drew.
constexpr std::string_view kImageStart = "\x1bP0;1;0q";
constexpr std::string_view kImageEnd = "\x1b\\";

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
    return true;
  }
  const std::vector<std::uint8_t>& Indices() const { return indices_; }
  const std::vector<Rgb>& Colours() const { return colours_; }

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

int Percent(std::uint8_t channel) { return (channel * kMaxPercent + kMaxChannel / 2) / kMaxChannel; }

void AppendNumber(std::string& out, long value) { out += std::to_string(value); }

void AppendRegisters(const std::vector<Rgb>& colours, std::string& out) {
  for (std::size_t i = 0; i < colours.size(); ++i) {
    out += '#';
    AppendNumber(out, static_cast<long>(i));
    out += ";2;";
    AppendNumber(out, Percent(colours[i].r));
    out += ';';
    AppendNumber(out, Percent(colours[i].g));
    out += ';';
    AppendNumber(out, Percent(colours[i].b));
  }
}

void AppendRun(std::string& out, char sixel, int count) {
  if (count >= kShortestRepeat) {
    out += '!';
    AppendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// One colour's sixels across a line, without the empty ones at its end.
void AppendColourRow(const std::vector<std::uint8_t>& bits, std::string& out) {
  std::size_t end = bits.size();
  while (end > 0 && bits[end - 1] == 0) --end;
  for (std::size_t x = 0; x < end;) {
    std::size_t run = x + 1;
    while (run < end && bits[run] == bits[x]) ++run;
    AppendRun(out, static_cast<char>(kSixelBase + bits[x]), static_cast<int>(run - x));
    x = run;
  }
}

// Every colour of the six pixel rows from `top`, each after its register, the colours of a
// line drawn over each other from its start ($).
class LineWriter {
 public:
  LineWriter(const Frame& frame, const IndexedFrame& indexed)
      : frame_(frame),
        indexed_(indexed),
        bits_(indexed.Colours().size(),
              std::vector<std::uint8_t>(static_cast<std::size_t>(frame.width))),
        used_(indexed.Colours().size()) {}

  void Write(int top, std::string& out) {
    std::fill(used_.begin(), used_.end(), false);
    const int bottom = std::min(top + kSixelLineHeight, frame_.height);
    const std::size_t width = static_cast<std::size_t>(frame_.width);
    for (auto& row : bits_) std::fill(row.begin(), row.end(), std::uint8_t{0});
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << (y - top));
      const std::uint8_t* index = indexed_.Indices().data() + static_cast<std::size_t>(y) * width;
      for (std::size_t x = 0; x < width; ++x) {
        bits_[index[x]][x] |= bit;
        used_[index[x]] = true;
      }
    }
    bool first = true;
    for (std::size_t colour = 0; colour < used_.size(); ++colour) {
      if (!used_[colour]) continue;
      if (!first) out += '$';
      first = false;
      out += '#';
      AppendNumber(out, static_cast<long>(colour));
      AppendColourRow(bits_[colour], out);
    }
  }

 private:
  const Frame& frame_;
  const IndexedFrame& indexed_;
  std::vector<std::vector<std::uint8_t>> bits_;
  std::vector<bool> used_;
};

int LineCount(const Frame& frame) {
  return (frame.height + kSixelLineHeight - 1) / kSixelLineHeight;
}

}  // namespace

bool AppendSixelLines(const Frame& frame, const std::vector<bool>& lines, std::string& sixel,
                      std::string& error) {
  if (frame.width < 1 || frame.height < 1) {
    error = "an empty picture has no sixel image";
    return false;
  }
  IndexedFrame indexed;
  if (!indexed.Build(frame)) {
    error = "the picture has more colours than a sixel image's 256 registers";
    return false;
  }
  const int count = std::min(LineCount(frame), static_cast<int>(lines.size()));
  int last = count - 1;
  while (last >= 0 && !lines[static_cast<std::size_t>(last)]) --last;
  if (last < 0) {
    error = "no line of the picture to send";
    return false;
  }
  // The raster ends with the last line sent, so the image claims no rows below it.
  const int height = std::min(frame.height, (last + 1) * kSixelLineHeight);
  std::string out(kImageStart);
  out += "\"1;1;";
  AppendNumber(out, frame.width);
  out += ';';
  AppendNumber(out, height);
  AppendRegisters(indexed.Colours(), out);
  LineWriter writer(frame, indexed);
  for (int line = 0; line <= last; ++line) {
    if (lines[static_cast<std::size_t>(line)]) writer.Write(line * kSixelLineHeight, out);
    if (line < last) out += '-';
  }
  out += kImageEnd;
  sixel += out;
  return true;
}

bool AppendSixel(const Frame& frame, std::string& sixel, std::string& error) {
  return AppendSixelLines(frame, std::vector<bool>(static_cast<std::size_t>(LineCount(frame)), true),
                          sixel, error);
}

}  // namespace kf
