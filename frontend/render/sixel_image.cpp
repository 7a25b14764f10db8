#include "frontend/render/sixel_image.h"

#include <algorithm>
#include <cstdint>

namespace kf {
namespace {

constexpr std::size_t kMaxRegisters = 256;
constexpr int kSixelBase = 0x3F;    // '?': the sixel with no pixel set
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

int Percent(std::uint8_t channel) {
  return (channel * kMaxPercent + kMaxChannel / 2) / kMaxChannel;
}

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

// One colour's sixels of the columns from `begin` to before `end`, repeats as "!n".
void AppendColumns(const std::vector<std::uint8_t>& bits, std::size_t begin, std::size_t end,
                   std::string& out) {
  for (std::size_t x = begin; x < end;) {
    std::size_t run = x + 1;
    while (run < end && bits[run] == bits[x]) ++run;
    AppendRun(out, static_cast<char>(kSixelBase + bits[x]), static_cast<int>(run - x));
    x = run;
  }
}

// The six pixel rows from `top` in two layers: first each column filled whole in one of its
// colours, chosen for long runs of one colour; then the pixels of other colours drawn over
// that. Each colour goes after its register, the passes over the line
// start again from its left ($).
class LineWriter {
 public:
  LineWriter(const Frame& frame, const IndexedFrame& indexed)
      : frame_(frame),
        indexed_(indexed),
        fill_(indexed.Colours().size(), Layer(frame.width)),
        over_(indexed.Colours().size(), Layer(frame.width)),
        fill_colour_(static_cast<std::size_t>(frame.width)) {}

  void Write(int top, std::string& out) {
    Clear(fill_);
    Clear(over_);
    const int bottom = std::min(top + kSixelLineHeight, frame_.height);
    const std::uint8_t all = static_cast<std::uint8_t>((1u << (bottom - top)) - 1);
    FindFill(top, bottom);
    const std::size_t width = static_cast<std::size_t>(frame_.width);
    for (std::size_t x = 0; x < width; ++x) {
      fill_[fill_colour_[x]].bits[x] = all;
      fill_[fill_colour_[x]].used = true;
    }
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << (y - top));
      const std::uint8_t* index = Row(y);
      for (std::size_t x = 0; x < width; ++x) {
        if (index[x] == fill_colour_[x]) continue;
        over_[index[x]].bits[x] |= bit;
        over_[index[x]].used = true;
      }
    }
    // The fill colours share one pass; the colours over them share as few as they can, each
    // pass a row of runs that do not overlap, with a colour switch (#) before each run.
    std::vector<Segment> fills;
    for (std::size_t x = 0; x < width; ++x) {
      if (fills.empty() || fills.back().colour != fill_colour_[x])
        fills.push_back({fill_colour_[x], x, x});
      fills.back().last = x;
    }
    passes_.clear();
    passes_.push_back(std::move(fills));
    PackOverLayer();
    for (std::size_t pass = 0; pass < passes_.size(); ++pass) {
      if (pass > 0) out += '$';
      AppendPass(passes_[pass], pass == 0, out);
    }
  }

 private:
  struct Layer {
    explicit Layer(int width) : bits(static_cast<std::size_t>(width)) {}
    std::vector<std::uint8_t> bits;
    bool used = false;
  };
  struct Segment {
    std::size_t colour, first, last;  // the columns first to last of one colour's layer
  };

  // Each colour drawn over the fill, from its first to its last column, in the first pass
  // where it fits after the runs already there.
  void PackOverLayer() {
    std::vector<Segment> segments;
    for (std::size_t colour = 0; colour < over_.size(); ++colour) {
      const Layer& layer = over_[colour];
      if (!layer.used) continue;
      std::size_t first = 0, last = layer.bits.size() - 1;
      while (layer.bits[first] == 0) ++first;
      while (layer.bits[last] == 0) --last;
      segments.push_back({colour, first, last});
    }
    std::sort(segments.begin(), segments.end(),
              [](const Segment& a, const Segment& b) { return a.first < b.first; });
    const std::size_t firstOverPass = passes_.size();
    for (const Segment& segment : segments) {
      std::size_t pass = firstOverPass;
      while (pass < passes_.size() && passes_[pass].back().last >= segment.first) ++pass;
      if (pass == passes_.size()) passes_.emplace_back();
      passes_[pass].push_back(segment);
    }
  }

  void AppendPass(const std::vector<Segment>& pass, bool fill, std::string& out) const {
    std::size_t at = 0;
    for (const Segment& segment : pass) {
      if (segment.first > at)
        AppendRun(out, static_cast<char>(kSixelBase), static_cast<int>(segment.first - at));
      out += '#';
      AppendNumber(out, static_cast<long>(segment.colour));
      const Layer& layer = fill ? fill_[segment.colour] : over_[segment.colour];
      AppendColumns(layer.bits, segment.first, segment.last + 1, out);
      at = segment.last + 1;
    }
  }

  static void Clear(std::vector<Layer>& layers) {
    for (Layer& layer : layers) {
      if (layer.used) std::fill(layer.bits.begin(), layer.bits.end(), std::uint8_t{0});
      layer.used = false;
    }
  }

  const std::uint8_t* Row(int y) const {
    return indexed_.Indices().data() + static_cast<std::size_t>(y) * frame_.width;
  }

  // The colour each column is filled with: the one of the column before where the column has
  // it too (a background goes on under the strokes drawn over it), else the colour of most
  // of its pixels.
  void FindFill(int top, int bottom) {
    const std::size_t width = static_cast<std::size_t>(frame_.width);
    const int count = bottom - top;
    std::uint8_t colours[kSixelLineHeight];
    for (std::size_t x = 0; x < width; ++x) {
      for (int i = 0; i < count; ++i) colours[i] = Row(top + i)[x];
      if (x > 0 && std::find(colours, colours + count, fill_colour_[x - 1]) != colours + count) {
        fill_colour_[x] = fill_colour_[x - 1];
        continue;
      }
      int best = 0, bestCount = 0;
      for (int i = 0; i < count && bestCount * 2 <= count; ++i) {
        const int same = static_cast<int>(std::count(colours + i, colours + count, colours[i]));
        if (same > bestCount) {
          best = i;
          bestCount = same;
        }
      }
      fill_colour_[x] = colours[best];
    }
  }

  const Frame& frame_;
  const IndexedFrame& indexed_;
  std::vector<Layer> fill_, over_;
  std::vector<std::uint8_t> fill_colour_;
  std::vector<std::vector<Segment>> passes_;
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
  return AppendSixelLines(
      frame, std::vector<bool>(static_cast<std::size_t>(LineCount(frame)), true), sixel, error);
}

}  // namespace kf
