// The sfnt container and its tables, written big-endian as the format wants. Every glyph is
// the whole cell (same advance everywhere, so fontconfig calls the font monospaced); the strike
// stores each as bit-aligned rows with one metrics record for all (index format 2, image
// format 5), and the outlines put every pixel edge on a whole font unit.
#include "fonts/sfnt_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "fonts/font_codecs.h"

namespace kf::fonts {
namespace {

constexpr char32_t kLastBmp = 0xFFFF;
constexpr char32_t kLastUnicode = 0x10FFFF;
constexpr char32_t kSurrogatesFirst = 0xD800;
constexpr char32_t kSurrogatesLast = 0xDFFF;
constexpr int kTargetUnitsPerEm = 2048;
// 720x400 on a 4:3 screen: a pixel is (3/400) / (4/720) = 1.35 = 27/20 times as tall as wide.
constexpr int kAspectWide = 20;
constexpr int kAspectTall = 27;
constexpr std::uint32_t kSfntVersionTrueType = 0x00010000;
constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;
constexpr std::uint32_t kHeadMagic = 0x5F0F3CF5;
constexpr std::uint32_t kBitmapTableVersion = 0x00020000;
constexpr std::int64_t kSecondsFrom1904To1970 = 2082844800;
constexpr std::size_t kHeadChecksumAt = 8;
constexpr std::size_t kMaxPostScriptName = 63;
constexpr std::uint16_t kWeightRegular = 400;
constexpr std::uint16_t kWidthMedium = 5;
constexpr std::uint16_t kSelectionRegular = 0x40;
constexpr std::uint16_t kSelectionUseTypoMetrics = 0x80;
// head flags: baseline at y=0, left side bearing at x=0, whole ppem only.
constexpr std::uint16_t kHeadFlags = 0x0001 | 0x0002 | 0x0008;
constexpr int kDirectionMixedWithNeutrals = 2;
constexpr int kLongOffsets = 1;
constexpr std::uint8_t kPanoseLatinText = 2;
constexpr std::uint8_t kPanoseMonospaced = 9;
constexpr std::uint16_t kPlatformUnicode = 0;
constexpr std::uint16_t kPlatformMac = 1;
constexpr std::uint16_t kPlatformWindows = 3;
constexpr std::uint16_t kUnicodeBmp = 3;
constexpr std::uint16_t kUnicodeFull = 4;
constexpr std::uint16_t kWindowsBmp = 1;
constexpr std::uint16_t kWindowsFull = 10;
constexpr std::uint16_t kWindowsEnglishUs = 0x409;
constexpr std::uint8_t kSbitHorizontalMetrics = 1;

// glyf point flags.
constexpr std::uint8_t kOnCurve = 0x01;
constexpr std::uint8_t kXShort = 0x02;
constexpr std::uint8_t kYShort = 0x04;
constexpr std::uint8_t kRepeat = 0x08;
constexpr std::uint8_t kXSameOrPositive = 0x10;
constexpr std::uint8_t kYSameOrPositive = 0x20;
constexpr int kShortDeltaLimit = 256;
constexpr int kMaxFlagRepeat = 255;

// Big-endian output.
class Writer {
 public:
  void U8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void I8(int v) { U8(static_cast<unsigned>(v) & 0xFFu); }
  void U16(unsigned v) {
    U8(v >> 8);
    U8(v & 0xFFu);
  }
  void I16(int v) { U16(static_cast<unsigned>(v) & 0xFFFFu); }
  void U32(std::uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFFu);
  }
  void I64(std::int64_t v) {
    U32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
    U32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu));
  }
  void Tag(const char* tag) {
    for (int i = 0; i < 4; ++i) U8(static_cast<unsigned char>(tag[i]));
  }
  void Append(const std::vector<std::uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
  }
  void PadTo4() {
    while (bytes_.size() % 4 != 0) U8(0);
  }
  void PadTo2() {
    if (bytes_.size() % 2 != 0) U8(0);
  }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::uint32_t Checksum(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < bytes.size() ? bytes[i + k] : 0u);
    sum += word;
  }
  return sum;
}

// The largest power of two not above `n` (n >= 1), and its exponent.
int FloorPowerOfTwo(int n, int* exponent = nullptr) {
  int power = 1;
  int e = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++e;
  }
  if (exponent != nullptr) *exponent = e;
  return power;
}

// A glyph's ink in pixels: columns [left, right), rows from the cell's bottom [bottom, top).
struct InkBox {
  bool empty = true;
  int left = 0;
  int right = 0;
  int bottom = 0;
  int top = 0;
};

InkBox InkOf(const PixelGrid& cell) {
  InkBox box;
  for (int r = 0; r < cell.height; ++r) {
    for (int c = 0; c < cell.width; ++c) {
      if (!cell.At(c, r)) continue;
      const int y = cell.height - r;  // the pixel's top, from the cell's bottom
      if (box.empty) box = InkBox{false, c, c + 1, y - 1, y};
      box.left = std::min(box.left, c);
      box.right = std::max(box.right, c + 1);
      box.bottom = std::min(box.bottom, y - 1);
      box.top = std::max(box.top, y);
    }
  }
  return box;
}

// Everything the tables share.
struct Layout {
  SfntOptions options;
  int cellWidth = 0;
  int height = 0;
  int ascent = 0;
  int descent = 0;
  SfntGrid grid;
  std::vector<PixelGrid> cells;  // by sfnt glyph: .notdef first
  std::vector<InkBox> ink;
  std::vector<CharMapping> characters;

  bool Strike() const { return !options.aspect43; }
  bool Outlines() const { return options.kind == SfntKind::kOutlines; }
  int Glyphs() const { return static_cast<int>(cells.size()); }
  int Advance() const { return cellWidth * grid.unitsPerPixelX; }
  int X(int pixels) const { return pixels * grid.unitsPerPixelX; }
  // Rows counted from the cell's bottom to font units from the baseline.
  int Y(int rowsFromBottom) const { return (rowsFromBottom - descent) * grid.unitsPerPixelY; }
  int AscentUnits() const { return ascent * grid.unitsPerPixelY; }
  int DescentUnits() const { return descent * grid.unitsPerPixelY; }
};

// The missing-character glyph: a hollow box inside the cell.
PixelGrid NotdefCell(int width, int height) {
  PixelGrid cell{width, height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  const int left = 1;
  const int right = std::min(width, kGlyphWidth) - 2;
  const int top = 1;
  const int bottom = height - 2;
  if (right <= left || bottom <= top) return cell;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (r == top || r == bottom || c == left || c == right)
        cell.ink[static_cast<std::size_t>(r) * width + c] = 1;
  return cell;
}

// ---- glyf and loca ----

struct GlyphOutline {
  std::vector<std::uint8_t> data;  // the glyf entry, padded to 4 bytes; empty for no ink
  int points = 0;
  int contours = 0;
};

void AppendDelta(int delta, std::uint8_t shortFlag, std::uint8_t sameFlag, std::uint8_t& flag,
                 Writer& coords) {
  if (delta == 0) {
    flag |= sameFlag;
  } else if (delta > -kShortDeltaLimit && delta < kShortDeltaLimit) {
    flag |= shortFlag;
    if (delta > 0) flag |= sameFlag;
    coords.U8(static_cast<unsigned>(delta > 0 ? delta : -delta));
  } else {
    coords.I16(delta);
  }
}

void AppendFlags(const std::vector<std::uint8_t>& flags, Writer& out) {
  for (std::size_t i = 0; i < flags.size();) {
    std::size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] &&
           run <= static_cast<std::size_t>(kMaxFlagRepeat))
      ++run;
    if (run > 1) {
      out.U8(flags[i] | kRepeat);
      out.U8(static_cast<unsigned>(run - 1));
    } else {
      out.U8(flags[i]);
    }
    i += run;
  }
}

GlyphOutline OutlineOf(const Layout& layout, int glyph) {
  GlyphOutline outline;
  const InkBox& box = layout.ink[static_cast<std::size_t>(glyph)];
  if (box.empty) return outline;
  const std::vector<Contour> contours =
      TraceOutlines(layout.cells[static_cast<std::size_t>(glyph)]);
  Writer out;
  out.I16(static_cast<int>(contours.size()));
  out.I16(layout.X(box.left));
  out.I16(layout.Y(box.bottom));
  out.I16(layout.X(box.right));
  out.I16(layout.Y(box.top));
  int last = -1;
  for (const Contour& contour : contours) {
    last += static_cast<int>(contour.size());
    out.U16(static_cast<unsigned>(last));
  }
  out.U16(0);  // no instructions
  std::vector<std::uint8_t> flags;
  Writer xs;
  Writer ys;
  int x = 0;
  int y = 0;
  for (const Contour& contour : contours) {
    for (const GridPoint& p : contour) {
      std::uint8_t flag = kOnCurve;
      AppendDelta(layout.X(p.x) - x, kXShort, kXSameOrPositive, flag, xs);
      AppendDelta(layout.Y(p.y) - y, kYShort, kYSameOrPositive, flag, ys);
      x = layout.X(p.x);
      y = layout.Y(p.y);
      flags.push_back(flag);
    }
  }
  AppendFlags(flags, out);
  out.Append(xs.Bytes());
  out.Append(ys.Bytes());
  out.PadTo4();
  outline.data = std::move(out.Bytes());
  outline.points = last + 1;
  outline.contours = static_cast<int>(contours.size());
  return outline;
}

struct Outlines {
  std::vector<std::uint8_t> glyf;
  std::vector<std::uint8_t> loca;
  int maxPoints = 0;
  int maxContours = 0;
};

Outlines BuildOutlines(const Layout& layout) {
  Outlines result;
  Writer glyf;
  Writer loca;
  for (int g = 0; g < layout.Glyphs(); ++g) {
    loca.U32(static_cast<std::uint32_t>(glyf.Size()));
    const GlyphOutline outline = OutlineOf(layout, g);
    glyf.Append(outline.data);
    result.maxPoints = std::max(result.maxPoints, outline.points);
    result.maxContours = std::max(result.maxContours, outline.contours);
  }
  loca.U32(static_cast<std::uint32_t>(glyf.Size()));
  result.glyf = std::move(glyf.Bytes());
  result.loca = std::move(loca.Bytes());
  return result;
}

// ---- EBDT and EBLC ----

std::size_t ImageBytes(const Layout& layout) {
  return (static_cast<std::size_t>(layout.cellWidth) * layout.height + 7) / 8;
}

std::vector<std::uint8_t> BuildEbdt(const Layout& layout) {
  Writer out;
  out.U32(kBitmapTableVersion);
  for (const PixelGrid& cell : layout.cells) {
    std::vector<std::uint8_t> image(ImageBytes(layout), 0);
    std::size_t bit = 0;
    for (int r = 0; r < cell.height; ++r)
      for (int c = 0; c < cell.width; ++c, ++bit)
        if (cell.At(c, r)) image[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    out.Append(image);
  }
  return std::move(out.Bytes());
}

void AppendLineMetrics(const Layout& layout, Writer& out) {
  out.I8(layout.ascent);
  out.I8(-layout.descent);
  out.U8(static_cast<unsigned>(layout.cellWidth));
  out.I8(1);  // caret slope: upright
  out.I8(0);
  out.I8(0);  // caret offset
  out.I8(0);  // min origin side bearing
  out.I8(0);  // min advance side bearing
  out.I8(layout.ascent);
  out.I8(-layout.descent);
  out.I8(0);
  out.I8(0);
}

std::vector<std::uint8_t> BuildEblc(const Layout& layout) {
  constexpr std::uint32_t kHeaderBytes = 8;
  constexpr std::uint32_t kSizeRecordBytes = 48;
  constexpr std::uint32_t kArrayEntryBytes = 8;
  constexpr std::uint32_t kSubtableBytes = 20;
  constexpr unsigned kIndexFormatConstantSize = 2;
  constexpr unsigned kImageFormatBitAligned = 5;
  const unsigned lastGlyph = static_cast<unsigned>(layout.Glyphs() - 1);
  Writer out;
  out.U32(kBitmapTableVersion);
  out.U32(1);  // one strike
  out.U32(kHeaderBytes + kSizeRecordBytes);
  out.U32(kArrayEntryBytes + kSubtableBytes);
  out.U32(1);  // one index subtable
  out.U32(0);  // colorRef
  AppendLineMetrics(layout, out);
  AppendLineMetrics(layout, out);
  out.U16(0);
  out.U16(lastGlyph);
  out.U8(static_cast<unsigned>(layout.height));  // ppem across: the em is the cell's height
  out.U8(static_cast<unsigned>(layout.height));
  out.U8(1);  // bit depth
  out.U8(kSbitHorizontalMetrics);
  out.U16(0);
  out.U16(lastGlyph);
  out.U32(kArrayEntryBytes);
  out.U16(kIndexFormatConstantSize);
  out.U16(kImageFormatBitAligned);
  out.U32(4);  // the images start after EBDT's version
  out.U32(static_cast<std::uint32_t>(ImageBytes(layout)));
  out.U8(static_cast<unsigned>(layout.height));
  out.U8(static_cast<unsigned>(layout.cellWidth));
  out.I8(0);  // left bearing
  out.I8(layout.ascent);
  out.U8(static_cast<unsigned>(layout.cellWidth));
  out.I8(-layout.cellWidth / 2);  // vertical metrics, centred
  out.I8(0);
  out.U8(static_cast<unsigned>(layout.height));
  return std::move(out.Bytes());
}

// ---- cmap ----

std::vector<std::uint8_t> CmapFormat4(const std::vector<CharMapping>& map, bool& fits) {
  struct Segment {
    unsigned first;
    unsigned last;
    unsigned delta;
  };
  std::vector<Segment> segments;
  for (const CharMapping& m : map) {
    if (m.point >= kLastBmp) break;
    const unsigned point = static_cast<unsigned>(m.point);
    const unsigned delta = (m.glyph - point) & 0xFFFFu;
    if (!segments.empty() && segments.back().last + 1 == point && segments.back().delta == delta)
      segments.back().last = point;
    else
      segments.push_back({point, point, delta});
  }
  segments.push_back({kLastBmp, kLastBmp, 1});  // the closing segment maps U+FFFF to .notdef
  const unsigned count = static_cast<unsigned>(segments.size());
  constexpr unsigned kFormat4HeaderBytes = 16;
  constexpr unsigned kSegmentBytes = 8;
  const std::size_t length = kFormat4HeaderBytes + kSegmentBytes * std::size_t{count};
  fits = length <= 0xFFFF;
  if (!fits) return {};
  int exponent = 0;
  const unsigned searchRange =
      2u * static_cast<unsigned>(FloorPowerOfTwo(static_cast<int>(count), &exponent));
  Writer out;
  out.U16(4);
  out.U16(static_cast<unsigned>(length));
  out.U16(0);  // language
  out.U16(count * 2);
  out.U16(searchRange);
  out.U16(static_cast<unsigned>(exponent));
  out.U16(count * 2 - searchRange);
  for (const Segment& s : segments) out.U16(s.last);
  out.U16(0);  // reserved pad
  for (const Segment& s : segments) out.U16(s.first);
  for (const Segment& s : segments) out.U16(s.delta);
  for (std::size_t i = 0; i < segments.size(); ++i) out.U16(0);  // no range offsets
  return std::move(out.Bytes());
}

std::vector<std::uint8_t> CmapFormat12(const std::vector<CharMapping>& map) {
  struct Group {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t glyph;
  };
  std::vector<Group> groups;
  for (const CharMapping& m : map) {
    const std::uint32_t point = m.point;
    if (!groups.empty() && groups.back().last + 1 == point &&
        groups.back().glyph + (point - groups.back().first) == m.glyph)
      groups.back().last = point;
    else
      groups.push_back({point, point, m.glyph});
  }
  constexpr std::uint32_t kFormat12HeaderBytes = 16;
  constexpr std::uint32_t kGroupBytes = 12;
  Writer out;
  out.U16(12);
  out.U16(0);
  out.U32(kFormat12HeaderBytes + kGroupBytes * static_cast<std::uint32_t>(groups.size()));
  out.U32(0);  // language
  out.U32(static_cast<std::uint32_t>(groups.size()));
  for (const Group& g : groups) {
    out.U32(g.first);
    out.U32(g.last);
    out.U32(g.glyph);
  }
  return std::move(out.Bytes());
}

FontError BuildCmap(const Layout& layout, std::vector<std::uint8_t>& table) {
  bool fits = true;
  const std::vector<std::uint8_t> bmp = CmapFormat4(layout.characters, fits);
  if (!fits) return Fail("it maps more separate runs of characters than a character map holds");
  const bool beyondBmp = !layout.characters.empty() && layout.characters.back().point > kLastBmp;
  struct Encoding {
    std::uint16_t platform;
    std::uint16_t encoding;
    bool full;
  };
  std::vector<Encoding> encodings = {{kPlatformUnicode, kUnicodeBmp, false},
                                     {kPlatformWindows, kWindowsBmp, false}};
  if (beyondBmp)
    encodings = {{kPlatformUnicode, kUnicodeBmp, false},
                 {kPlatformUnicode, kUnicodeFull, true},
                 {kPlatformWindows, kWindowsBmp, false},
                 {kPlatformWindows, kWindowsFull, true}};
  const std::vector<std::uint8_t> full =
      beyondBmp ? CmapFormat12(layout.characters) : std::vector<std::uint8_t>{};
  constexpr std::uint32_t kRecordBytes = 8;
  const std::uint32_t bmpAt = 4 + kRecordBytes * static_cast<std::uint32_t>(encodings.size());
  const std::uint32_t fullAt = bmpAt + static_cast<std::uint32_t>(bmp.size());
  Writer out;
  out.U16(0);
  out.U16(static_cast<unsigned>(encodings.size()));
  for (const Encoding& e : encodings) {
    out.U16(e.platform);
    out.U16(e.encoding);
    out.U32(e.full ? fullAt : bmpAt);
  }
  out.Append(bmp);
  out.Append(full);
  table = std::move(out.Bytes());
  return {};
}

// ---- name ----

std::string PostScriptName(const std::string& family) {
  std::string name;
  for (const char c : family)
    if (c > ' ' && c < 0x7F && std::strchr("[](){}<>/%", c) == nullptr) name += c;
  if (name.empty()) name = "kfont";
  if (name.size() > kMaxPostScriptName) name.resize(kMaxPostScriptName);
  return name;
}

std::vector<std::uint8_t> BuildName(const Layout& layout) {
  const std::string& family = layout.options.family;
  const std::string version = "Version " + layout.options.version;
  const std::vector<std::pair<int, std::string>> names = {
      {1, family}, {2, "Regular"}, {3, "kfont " + layout.options.version + ": " + family},
      {4, family}, {5, version},   {6, PostScriptName(family)},
  };
  struct Record {
    std::uint16_t platform, encoding, language, nameId;
    std::vector<std::uint8_t> text;
  };
  std::vector<Record> records;
  for (const auto& [id, text] : names)  // Mac Roman: printable ASCII as it is
    records.push_back({kPlatformMac, 0, 0, static_cast<std::uint16_t>(id),
                       std::vector<std::uint8_t>(text.begin(), text.end())});
  for (const auto& [id, text] : names) {  // UTF-16BE
    std::vector<std::uint8_t> wide;
    for (const char c : text) {
      wide.push_back(0);
      wide.push_back(static_cast<std::uint8_t>(c));
    }
    records.push_back(
        {kPlatformWindows, kWindowsBmp, kWindowsEnglishUs, static_cast<std::uint16_t>(id), wide});
  }
  constexpr unsigned kNameHeaderBytes = 6;
  constexpr unsigned kNameRecordBytes = 12;
  Writer out;
  out.U16(0);
  out.U16(static_cast<unsigned>(records.size()));
  out.U16(kNameHeaderBytes + kNameRecordBytes * static_cast<unsigned>(records.size()));
  unsigned offset = 0;
  for (const Record& r : records) {
    out.U16(r.platform);
    out.U16(r.encoding);
    out.U16(r.language);
    out.U16(r.nameId);
    out.U16(static_cast<unsigned>(r.text.size()));
    out.U16(offset);
    offset += static_cast<unsigned>(r.text.size());
  }
  for (const Record& r : records) out.Append(r.text);
  return std::move(out.Bytes());
}

// ---- head, hhea, hmtx, maxp, OS/2, post ----

struct Bounds {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

Bounds FontBounds(const Layout& layout) {
  Bounds b;
  bool any = false;
  for (const InkBox& box : layout.ink) {
    if (box.empty) continue;
    const Bounds g{layout.X(box.left), layout.Y(box.bottom), layout.X(box.right),
                   layout.Y(box.top)};
    if (!any) b = g;
    any = true;
    b = {std::min(b.xMin, g.xMin), std::min(b.yMin, g.yMin), std::max(b.xMax, g.xMax),
         std::max(b.yMax, g.yMax)};
  }
  return b;
}

// fontRevision as 16.16 fixed point: "1.2.3" is 1.002.
std::uint32_t FontRevision(const std::string& version) {
  constexpr int kMinorScale = 1000;
  int major = 0;
  int minor = 0;
  std::sscanf(version.c_str(), "%d.%d", &major, &minor);
  const double value = major + static_cast<double>(minor) / kMinorScale;
  return static_cast<std::uint32_t>(value * 65536.0 + 0.5);
}

std::vector<std::uint8_t> BuildHead(const Layout& layout, int locaFormat) {
  const Bounds b = FontBounds(layout);
  const std::int64_t date = layout.options.createdUnix + kSecondsFrom1904To1970;
  Writer out;
  out.U32(0x00010000);
  out.U32(FontRevision(layout.options.version));
  out.U32(0);  // checkSumAdjustment, set once the file is whole
  out.U32(kHeadMagic);
  out.U16(kHeadFlags);
  out.U16(static_cast<unsigned>(layout.grid.unitsPerEm));
  out.I64(date);
  out.I64(date);
  out.I16(b.xMin);
  out.I16(b.yMin);
  out.I16(b.xMax);
  out.I16(b.yMax);
  out.U16(0);                                     // macStyle
  out.U16(static_cast<unsigned>(layout.height));  // smallest readable size: the font's own
  out.I16(kDirectionMixedWithNeutrals);
  out.I16(locaFormat);
  out.I16(0);
  return std::move(out.Bytes());
}

std::vector<std::uint8_t> BuildHhea(const Layout& layout) {
  int minLeft = 0, minRight = 0, maxExtent = 0;
  bool any = false;
  for (const InkBox& box : layout.ink) {
    if (box.empty) continue;
    const int left = layout.X(box.left);
    const int right = layout.Advance() - layout.X(box.right);
    minLeft = any ? std::min(minLeft, left) : left;
    minRight = any ? std::min(minRight, right) : right;
    maxExtent = std::max(maxExtent, layout.X(box.right));
    any = true;
  }
  Writer out;
  out.U32(0x00010000);
  out.I16(layout.AscentUnits());
  out.I16(-layout.DescentUnits());
  out.I16(0);  // line gap
  out.U16(static_cast<unsigned>(layout.Advance()));
  out.I16(minLeft);
  out.I16(minRight);
  out.I16(maxExtent);
  out.I16(1);  // caret slope: upright
  out.I16(0);
  out.I16(0);
  for (int i = 0; i < 4; ++i) out.I16(0);
  out.I16(0);  // metric data format
  out.U16(static_cast<unsigned>(layout.Glyphs()));
  return std::move(out.Bytes());
}

std::vector<std::uint8_t> BuildHmtx(const Layout& layout) {
  Writer out;
  for (const InkBox& box : layout.ink) {
    out.U16(static_cast<unsigned>(layout.Advance()));
    out.I16(box.empty || !layout.Outlines() ? 0 : layout.X(box.left));
  }
  return std::move(out.Bytes());
}

// A hinting program of the font's own, which does nothing (it sets the projection and freedom
// vectors to the y axis, as they start): a TrueType font without one is given to FreeType's
// auto-hinter, which moves edges the outlines already put on whole pixels.
std::vector<std::uint8_t> HintingProgram() {
  constexpr std::uint8_t kSetVectorsToYAxis = 0x00;  // SVTCA[0]
  return {kSetVectorsToYAxis};
}

std::vector<std::uint8_t> BuildMaxp(const Layout& layout, const Outlines* outlines) {
  Writer out;
  if (outlines == nullptr) {
    out.U32(0x00005000);  // version 0.5: glyph count only
    out.U16(static_cast<unsigned>(layout.Glyphs()));
    return std::move(out.Bytes());
  }
  out.U32(0x00010000);
  out.U16(static_cast<unsigned>(layout.Glyphs()));
  out.U16(static_cast<unsigned>(outlines->maxPoints));
  out.U16(static_cast<unsigned>(outlines->maxContours));
  out.U16(0);                              // composite points
  out.U16(0);                              // composite contours
  out.U16(2);                              // zones: the twilight zone and the glyph's
  for (int i = 0; i < 8; ++i) out.U16(0);  // no instructions, storage or components
  return std::move(out.Bytes());
}

bool Covers(const Layout& layout, char32_t first, char32_t last) {
  std::size_t found = 0;
  for (const CharMapping& m : layout.characters)
    if (m.point >= first && m.point <= last) ++found;
  return found == static_cast<std::size_t>(last - first + 1);
}

bool AnyIn(const Layout& layout, char32_t first, char32_t last) {
  return std::any_of(layout.characters.begin(), layout.characters.end(),
                     [&](const CharMapping& m) { return m.point >= first && m.point <= last; });
}

std::array<std::uint32_t, 4> UnicodeRanges(const Layout& layout) {
  struct Range {
    int bit;
    char32_t first, last;
  };
  static constexpr Range kRanges[] = {
      {0, 0x0020, 0x007E},  {1, 0x00A0, 0x00FF},  {2, 0x0100, 0x017F},         {7, 0x0370, 0x03FF},
      {9, 0x0400, 0x04FF},  {31, 0x2000, 0x206F}, {43, 0x2500, 0x257F},        {44, 0x2580, 0x259F},
      {45, 0x25A0, 0x25FF}, {46, 0x2600, 0x26FF}, {57, 0x10000, kLastUnicode},
  };
  std::array<std::uint32_t, 4> bits{};
  for (const Range& r : kRanges)
    if (AnyIn(layout, r.first, r.last))
      bits[static_cast<std::size_t>(r.bit / 32)] |= 1u << (r.bit % 32);
  return bits;
}

// The code pages a font fully covers: Latin 1 (bit 0) and IBM PC's 437 (bit 63).
std::array<std::uint32_t, 2> CodePageRanges(const Layout& layout) {
  std::array<std::uint32_t, 2> bits{};
  if (Covers(layout, 0x20, 0x7E) && Covers(layout, 0xA1, 0xFF)) bits[0] |= 1u;
  bool all437 = true;
  for (int code = 0x20; code < kGlyphCount && all437; ++code)
    all437 = AnyIn(layout, Cp437FontLabel(code), Cp437FontLabel(code));
  if (all437) bits[1] |= 1u << 31;
  return bits;
}

// The top of glyph `point`'s ink in font units, or `otherwise` where the font lacks it.
int InkTopOf(const Layout& layout, char32_t point, int otherwise) {
  for (const CharMapping& m : layout.characters) {
    if (m.point != point) continue;
    const InkBox& box = layout.ink[m.glyph];
    return box.empty ? otherwise : layout.Y(box.top);
  }
  return otherwise;
}

std::vector<std::uint8_t> BuildOs2(const Layout& layout) {
  constexpr unsigned kVersion = 4;
  const int pixelY = layout.grid.unitsPerPixelY;
  const int em = layout.grid.unitsPerEm;
  char32_t first = kLastBmp;
  char32_t last = 0;
  for (const CharMapping& m : layout.characters) {
    first = std::min(first, m.point);
    last = std::max(last, std::min(m.point, kLastBmp));
  }
  if (layout.characters.empty()) first = 0;
  Writer out;
  out.U16(kVersion);
  out.I16(layout.Advance());
  out.U16(kWeightRegular);
  out.U16(kWidthMedium);
  out.U16(0);                    // installable: no embedding restrictions
  for (int i = 0; i < 2; ++i) {  // subscript, then superscript: half size
    out.I16(layout.Advance() / 2);
    out.I16(em / 2);
    out.I16(0);
    out.I16(i == 0 ? layout.DescentUnits() / 2 : layout.AscentUnits() / 2);
  }
  out.I16(pixelY);  // strikeout: one pixel, at half the ascent
  out.I16(layout.AscentUnits() / 2 / pixelY * pixelY);
  out.I16(0);  // family class
  const std::array<std::uint8_t, 10> panose = {
      kPanoseLatinText, 0, 0, kPanoseMonospaced, 0, 0, 0, 0, 0, 0};
  for (const std::uint8_t p : panose) out.U8(p);
  for (const std::uint32_t bits : UnicodeRanges(layout)) out.U32(bits);
  out.Tag("KFNT");
  out.U16(kSelectionRegular | kSelectionUseTypoMetrics);
  out.U16(static_cast<unsigned>(first));
  out.U16(static_cast<unsigned>(last));
  out.I16(layout.AscentUnits());
  out.I16(-layout.DescentUnits());
  out.I16(0);
  out.U16(static_cast<unsigned>(layout.AscentUnits()));
  out.U16(static_cast<unsigned>(layout.DescentUnits()));
  for (const std::uint32_t bits : CodePageRanges(layout)) out.U32(bits);
  out.I16(InkTopOf(layout, U'x', layout.AscentUnits() / 2));
  out.I16(InkTopOf(layout, U'H', layout.AscentUnits()));
  out.U16(0);  // default character: .notdef
  out.U16(' ');
  out.U16(1);  // no context: no layout features
  return std::move(out.Bytes());
}

std::vector<std::uint8_t> BuildPost(const Layout& layout) {
  Writer out;
  out.U32(0x00030000);                   // no glyph names
  out.U32(0);                            // italic angle
  out.I16(-layout.grid.unitsPerPixelY);  // underline: the pixel row under the baseline
  out.I16(layout.grid.unitsPerPixelY);
  out.U32(1);  // fixed pitch
  for (int i = 0; i < 4; ++i) out.U32(0);
  return std::move(out.Bytes());
}

// ---- the file ----

struct Table {
  const char* tag;
  std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> Assemble(std::vector<Table> tables) {
  std::sort(tables.begin(), tables.end(),
            [](const Table& a, const Table& b) { return std::memcmp(a.tag, b.tag, 4) < 0; });
  constexpr std::uint32_t kDirectoryHeaderBytes = 12;
  constexpr std::uint32_t kDirectoryEntryBytes = 16;
  const unsigned count = static_cast<unsigned>(tables.size());
  int exponent = 0;
  const unsigned searchRange =
      16u * static_cast<unsigned>(FloorPowerOfTwo(static_cast<int>(count), &exponent));
  Writer out;
  out.U32(kSfntVersionTrueType);
  out.U16(count);
  out.U16(searchRange);
  out.U16(static_cast<unsigned>(exponent));
  out.U16(count * 16 - searchRange);
  std::uint32_t offset = kDirectoryHeaderBytes + kDirectoryEntryBytes * count;
  std::size_t headAt = 0;
  for (const Table& t : tables) {
    out.Tag(t.tag);
    out.U32(Checksum(t.data));
    out.U32(offset);
    out.U32(static_cast<std::uint32_t>(t.data.size()));
    if (std::memcmp(t.tag, "head", 4) == 0) headAt = offset;
    offset += static_cast<std::uint32_t>((t.data.size() + 3) / 4 * 4);
  }
  for (const Table& t : tables) {
    out.Append(t.data);
    out.PadTo4();
  }
  std::vector<std::uint8_t> file = std::move(out.Bytes());
  const std::uint32_t adjustment = kChecksumMagic - Checksum(file);
  for (int i = 0; i < 4; ++i)
    file[headAt + kHeadChecksumAt + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(adjustment >> (24 - 8 * i));
  return file;
}

FontError CheckOptions(const Font& font, const SfntOptions& options) {
  if (FontError error = CheckRowsMatch(font)) return error;
  if (font.width < 1 || font.width > kGlyphWidth)
    return TooWide(static_cast<std::uint64_t>(font.width));
  if (options.nineDots && font.width != kGlyphWidth)
    return Fail("9-dot cells need glyphs 8 pixels wide; this font's are " +
                std::to_string(font.width));
  if (options.aspect43 && options.kind == SfntKind::kBitmapOnly)
    return Fail("the 4:3 aspect changes outlines only; write a TrueType font (.ttf)");
  if (std::string problem = FamilyNameProblem(options.family); !problem.empty())
    return Fail(problem);
  return {};
}

}  // namespace

std::string FamilyNameProblem(const std::string& family) {
  if (family.empty()) return "the font family name is empty";
  for (const char c : family)
    if (c < ' ' || c > '~')
      return "the font family name \"" + family +
             "\" has characters other than printable ASCII; choose one with --family";
  return {};
}

SfntGrid GridFor(int height, bool aspect43) {
  SfntGrid grid;
  if (aspect43) {
    const int scale = std::max(1, kTargetUnitsPerEm / (kAspectTall * height));
    grid.unitsPerPixelX = kAspectWide * scale;
    grid.unitsPerPixelY = kAspectTall * scale;
  } else {
    // A power of two, so FreeType's scale at the font's own size is exact.
    grid.unitsPerPixelX = FloorPowerOfTwo(std::max(1, kTargetUnitsPerEm / height));
    grid.unitsPerPixelY = grid.unitsPerPixelX;
  }
  grid.unitsPerEm = grid.unitsPerPixelY * height;
  return grid;
}

PixelGrid SfntCell(const Font& font, int glyph, bool nineDots) {
  const int width = nineDots ? kNineDotWidth : font.width;
  PixelGrid cell{width, font.height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * font.height)};
  const std::uint8_t* rows = font.Glyph(glyph);
  const int code = glyph % kGlyphCount;
  const bool repeatEighth = code >= kLineGraphicsFirst && code <= kLineGraphicsLast;
  for (int r = 0; r < font.height; ++r) {
    for (int c = 0; c < std::min(width, kGlyphWidth); ++c)
      cell.ink[static_cast<std::size_t>(r) * width + c] = (rows[r] & PixelBit(c + 1)) != 0;
    if (nineDots && repeatEighth)
      cell.ink[static_cast<std::size_t>(r) * width + kGlyphWidth] =
          (rows[r] & PixelBit(kGlyphWidth)) != 0;
  }
  return cell;
}

std::vector<CharMapping> CharacterMap(const Font& font, bool* cp437) {
  const bool saysNothing = std::all_of(font.unicode.begin(), font.unicode.end(),
                                       [](const GlyphUnicode& u) { return u.points.empty(); });
  if (cp437 != nullptr) *cp437 = saysNothing;
  std::map<char32_t, std::uint16_t> byPoint;  // the first glyph that claims a point keeps it
  for (int g = 0; g < font.glyphCount; ++g) {
    const auto sfntGlyph = static_cast<std::uint16_t>(g + 1);
    if (saysNothing) {
      const char32_t point = g < kGlyphCount
                                 ? Cp437FontLabel(g)
                                 : kDirectToFontUpper + static_cast<char32_t>(g - kGlyphCount);
      byPoint.emplace(point, sfntGlyph);
      continue;
    }
    if (static_cast<std::size_t>(g) >= font.unicode.size()) break;
    for (const char32_t point : font.unicode[static_cast<std::size_t>(g)].points)
      byPoint.emplace(point, sfntGlyph);
  }
  std::vector<CharMapping> map;
  for (const auto& [point, glyph] : byPoint) {
    const bool usable = point != 0 && point <= kLastUnicode && point != kLastBmp &&
                        (point < kSurrogatesFirst || point > kSurrogatesLast);
    if (usable) map.push_back({point, glyph});
  }
  return map;
}

FontError EncodeSfnt(const Font& font, const SfntOptions& options, std::vector<std::uint8_t>& out,
                     bool* cp437) {
  out.clear();
  if (FontError error = CheckOptions(font, options)) return error;
  Layout layout;
  layout.options = options;
  layout.cellWidth = options.nineDots ? kNineDotWidth : font.width;
  layout.height = font.height;
  layout.ascent = AscentOf(font);
  layout.descent = font.height - layout.ascent;
  layout.grid = GridFor(font.height, options.aspect43);
  layout.cells.push_back(NotdefCell(layout.cellWidth, layout.height));
  for (int g = 0; g < font.glyphCount; ++g)
    layout.cells.push_back(SfntCell(font, g, options.nineDots));
  for (const PixelGrid& cell : layout.cells) layout.ink.push_back(InkOf(cell));
  layout.characters = CharacterMap(font, cp437);

  std::vector<Table> tables;
  std::vector<std::uint8_t> cmap;
  if (FontError error = BuildCmap(layout, cmap)) return error;
  tables.push_back({"cmap", std::move(cmap)});
  Outlines outlines;
  if (layout.Outlines()) {
    outlines = BuildOutlines(layout);
    tables.push_back({"glyf", std::move(outlines.glyf)});
    tables.push_back({"loca", std::move(outlines.loca)});
    tables.push_back({"prep", HintingProgram()});
  }
  tables.push_back({"maxp", BuildMaxp(layout, layout.Outlines() ? &outlines : nullptr)});
  if (layout.Strike()) {
    tables.push_back({"EBDT", BuildEbdt(layout)});
    tables.push_back({"EBLC", BuildEblc(layout)});
  }
  tables.push_back({"head", BuildHead(layout, kLongOffsets)});
  tables.push_back({"hhea", BuildHhea(layout)});
  tables.push_back({"hmtx", BuildHmtx(layout)});
  tables.push_back({"name", BuildName(layout)});
  tables.push_back({"OS/2", BuildOs2(layout)});
  tables.push_back({"post", BuildPost(layout)});
  out = Assemble(std::move(tables));
  return {};
}

}  // namespace kf::fonts
