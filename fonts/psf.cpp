// Linux console fonts. PSF1: a 4-byte header (magic, mode, bytes per glyph); PSF2: a 32-byte
// little-endian header. Both may end in a Unicode table: for each glyph its characters, then
// its character sequences, then an end mark. A save like the source keeps header and table as
// they were read unless the table was changed.
#include <algorithm>
#include <cstring>

#include "fonts/font_codecs.h"
#include "platform/common/cp437.h"

namespace kf::fonts {
namespace {

constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeHasSequences = 0x04;
constexpr char32_t kPsf1SequenceStart = 0xFFFE;
constexpr char32_t kPsf1EntryEnd = 0xFFFF;

constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t kPsf2Version = 0;
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::uint8_t kPsf2SequenceStart = 0xFE;
constexpr std::uint8_t kPsf2EntryEnd = 0xFF;

struct Psf1Header {
  static constexpr std::size_t kBytes = 4;
  std::uint8_t mode = 0;
  std::uint8_t glyphBytes = 0;  // one byte per row: the height
  bool HasTable() const { return (mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0; }
  int GlyphCount() const { return (mode & kPsf1Mode512) != 0 ? kDualGlyphs : kGlyphCount; }
};

struct Psf2Header {
  static constexpr std::size_t kBytes = 32;
  std::uint32_t version = 0;
  std::uint32_t headerBytes = 0;
  std::uint32_t flags = 0;
  std::uint32_t glyphCount = 0;
  std::uint32_t glyphBytes = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
};

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

bool StartsWith(Bytes bytes, std::span<const std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

Psf1Header ReadPsf1Header(Bytes bytes) {
  Psf1Header header;
  header.mode = bytes[2];
  header.glyphBytes = bytes[3];
  return header;
}

Psf2Header ReadPsf2Header(Bytes bytes) {
  Psf2Header header;
  std::uint32_t* fields[] = {&header.version,    &header.headerBytes, &header.flags,
                             &header.glyphCount, &header.glyphBytes,  &header.height,
                             &header.width};
  std::size_t at = sizeof kPsf2Magic;
  for (std::uint32_t* field : fields) {
    *field = Le32(bytes, at);
    at += sizeof(std::uint32_t);
  }
  return header;
}

FontError CheckGlyphCount(std::uint64_t count) {
  if (count == kGlyphCount || count == kDualGlyphs) return {};
  return Fail("it has " + std::to_string(count) + " glyphs; only fonts of 256 or 512 are read");
}

FontError CheckRows(std::uint64_t rows) {
  if (rows >= 1 && rows <= static_cast<std::uint64_t>(kMaxReadRows)) return {};
  if (rows == 0) return Fail("its glyphs have no rows");
  return TooTall(rows);
}

// One glyph's table entry, read from `at` up to and past its end mark; false when the table
// ends first. PSF1 entries are 16-bit points, PSF2 entries UTF-8.
bool ReadPsf1Entry(Bytes table, std::size_t& at, GlyphUnicode& entry) {
  std::u32string* sequence = nullptr;
  while (at + 2 <= table.size()) {
    const char32_t unit = char32_t(table[at]) | char32_t(table[at + 1]) << 8;
    at += 2;
    if (unit == kPsf1EntryEnd) return true;
    if (unit == kPsf1SequenceStart) {
      sequence = &entry.sequences.emplace_back();
    } else if (sequence != nullptr) {
      sequence->push_back(unit);
    } else {
      entry.points.push_back(unit);
    }
  }
  return false;
}

bool ReadPsf2Entry(Bytes table, std::size_t& at, GlyphUnicode& entry) {
  std::u32string* sequence = nullptr;
  while (at < table.size()) {
    const std::uint8_t lead = table[at];
    if (lead == kPsf2EntryEnd) return ++at, true;
    if (lead == kPsf2SequenceStart) {
      sequence = &entry.sequences.emplace_back();
      ++at;
      continue;
    }
    const std::string_view rest(reinterpret_cast<const char*>(table.data() + at),
                                table.size() - at);
    const Utf8Char decoded = DecodeUtf8(rest);
    if (decoded.length == 0) return false;
    at += decoded.length;
    if (!decoded.codePoint) continue;  // a byte that is no UTF-8 is skipped, as kbd does
    if (sequence != nullptr) {
      sequence->push_back(*decoded.codePoint);
    } else {
      entry.points.push_back(*decoded.codePoint);
    }
  }
  return false;
}

// The table after the glyphs, one entry per glyph (empty ones where it is cut short).
std::vector<GlyphUnicode> ReadTable(Bytes table, bool psf2, int glyphCount) {
  std::vector<GlyphUnicode> unicode(static_cast<std::size_t>(glyphCount));
  std::size_t at = 0;
  for (GlyphUnicode& entry : unicode) {
    const bool whole = psf2 ? ReadPsf2Entry(table, at, entry) : ReadPsf1Entry(table, at, entry);
    if (!whole) {
      entry = {};
      break;
    }
  }
  // An empty sequence says nothing.
  for (GlyphUnicode& entry : unicode)
    std::erase_if(entry.sequences, [](const std::u32string& s) { return s.empty(); });
  return unicode;
}

// The glyphs and the rest of the file, once the header is known good.
void TakeGlyphs(Bytes bytes, std::size_t headerBytes, std::size_t glyphBytes, bool psf2,
                bool hasTable, Font& font) {
  font.psfHeader.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headerBytes));
  const auto glyphs = bytes.subspan(headerBytes, glyphBytes);
  std::copy(glyphs.begin(), glyphs.end(), font.rows.begin());
  const auto rest = bytes.subspan(headerBytes + glyphBytes);
  font.psfTrailer.assign(rest.begin(), rest.end());
  if (hasTable) font.unicode = ReadTable(rest, psf2, font.glyphCount);
}

FontError DecodePsf1(Bytes bytes, Font& font) {
  if (bytes.size() < Psf1Header::kBytes) return Fail("the PSF1 header is cut short");
  const Psf1Header header = ReadPsf1Header(bytes);
  const int count = header.GlyphCount();
  const int rows = header.glyphBytes;
  if (FontError error = CheckRows(rows)) return error;
  const std::size_t glyphBytes = static_cast<std::size_t>(count) * rows;
  if (bytes.size() - Psf1Header::kBytes < glyphBytes)
    return Fail("truncated: " + std::to_string(count) + " glyphs of " + std::to_string(rows) +
                " bytes need " + std::to_string(Psf1Header::kBytes + glyphBytes) +
                " bytes, the file has " + std::to_string(bytes.size()));
  font = BlankFont(count, rows, FontFormat::kPsf);
  TakeGlyphs(bytes, Psf1Header::kBytes, glyphBytes, false, header.HasTable(), font);
  return {};
}

FontError DecodePsf2(Bytes bytes, Font& font) {
  if (bytes.size() < Psf2Header::kBytes) return Fail("the PSF2 header is cut short");
  const Psf2Header header = ReadPsf2Header(bytes);
  if (header.version != kPsf2Version)
    return Fail("it is PSF2 version " + std::to_string(header.version) +
                "; only version 0 is defined and read");
  if (header.headerBytes < Psf2Header::kBytes || header.headerBytes > bytes.size())
    return Fail("the PSF2 header claims a size of " + std::to_string(header.headerBytes) +
                " bytes");
  const std::uint64_t count = header.glyphCount;
  const std::uint64_t glyphSize = header.glyphBytes;
  if (header.width == 0 || header.width > static_cast<std::uint32_t>(kGlyphWidth))
    return TooWide(header.width);
  if (FontError error = CheckRows(header.height)) return error;
  if (glyphSize != header.height)
    return Fail("the PSF2 header gives " + std::to_string(glyphSize) + " bytes per glyph for " +
                std::to_string(header.height) + " rows of one byte");
  if (count * glyphSize > bytes.size() - header.headerBytes)
    return Fail("the PSF2 header claims " + std::to_string(count) + " glyphs of " +
                std::to_string(glyphSize) + " bytes, more than the file's " +
                std::to_string(bytes.size()) + " bytes hold");
  if (FontError error = CheckGlyphCount(count)) return error;
  font = BlankFont(static_cast<int>(count), static_cast<int>(header.height), FontFormat::kPsf2);
  font.width = static_cast<int>(header.width);
  TakeGlyphs(bytes, header.headerBytes, static_cast<std::size_t>(count * glyphSize), true,
             (header.flags & kPsf2HasTable) != 0, font);
  return {};
}

FontError CheckPsfShape(const Font& font) {
  if (font.glyphCount != kGlyphCount && font.glyphCount != kDualGlyphs)
    return Fail("a PSF font holds 256 or 512 glyphs, not " + std::to_string(font.glyphCount));
  if (font.height > 255) return Fail("glyphs are too tall for PSF1");
  return {};
}

// The table a new file gets: the font's own, or code page 437's on glyphs 0-255.
std::vector<GlyphUnicode> TableToWrite(const Font& font) {
  if (!font.unicode.empty()) return font.unicode;
  std::vector<GlyphUnicode> table(static_cast<std::size_t>(font.glyphCount));
  for (int g = 0; g < kGlyphCount && g < font.glyphCount; ++g)
    table[static_cast<std::size_t>(g)].points = {Cp437FontLabel(g)};
  return table;
}

// PSF1 holds 16-bit points only; the two end marks are no characters.
bool FitsPsf1(char32_t point) { return point < kPsf1SequenceStart; }

void AppendPsf1Table(const std::vector<GlyphUnicode>& table, std::vector<std::uint8_t>& out) {
  for (const GlyphUnicode& entry : table) {
    for (const char32_t point : entry.points)
      if (FitsPsf1(point)) PutLe16(out, point);
    for (const std::u32string& sequence : entry.sequences) {
      if (!std::all_of(sequence.begin(), sequence.end(), FitsPsf1)) continue;
      PutLe16(out, kPsf1SequenceStart);
      for (const char32_t point : sequence) PutLe16(out, point);
    }
    PutLe16(out, kPsf1EntryEnd);
  }
}

void AppendUtf8Bytes(std::vector<std::uint8_t>& out, char32_t point) {
  std::string utf8;
  AppendUtf8(utf8, point);
  out.insert(out.end(), utf8.begin(), utf8.end());
}

void AppendPsf2Table(const std::vector<GlyphUnicode>& table, std::vector<std::uint8_t>& out) {
  for (const GlyphUnicode& entry : table) {
    for (const char32_t point : entry.points) AppendUtf8Bytes(out, point);
    for (const std::u32string& sequence : entry.sequences) {
      out.push_back(kPsf2SequenceStart);
      for (const char32_t point : sequence) AppendUtf8Bytes(out, point);
    }
    out.push_back(kPsf2EntryEnd);
  }
}

bool HasSequences(const std::vector<GlyphUnicode>& table) {
  return std::any_of(table.begin(), table.end(),
                     [](const GlyphUnicode& entry) { return !entry.sequences.empty(); });
}

// The table bits of a PSF1 mode: "has sequences" says there is a table too, and kbd takes no
// mode with both bits set.
std::uint8_t Psf1TableMode(const std::vector<GlyphUnicode>& table) {
  return HasSequences(table) ? kPsf1ModeHasSequences : kPsf1ModeHasTable;
}

}  // namespace

FontError DecodePsf(Bytes bytes, Font& font) {
  if (StartsWith(bytes, kPsf1Magic)) return DecodePsf1(bytes, font);
  if (StartsWith(bytes, kPsf2Magic)) return DecodePsf2(bytes, font);
  return Fail("it is not a PSF font (no PSF1 or PSF2 magic number)");
}

FontError EncodePsf1(const Font& font, std::vector<std::uint8_t>& out) {
  if (FontError error = CheckPsfShape(font)) return error;
  const std::vector<GlyphUnicode> table = TableToWrite(font);
  Psf1Header header;
  header.mode = static_cast<std::uint8_t>(Psf1TableMode(table) |
                                          (font.glyphCount == kDualGlyphs ? kPsf1Mode512 : 0));
  header.glyphBytes = static_cast<std::uint8_t>(font.height);
  out = {kPsf1Magic[0], kPsf1Magic[1], header.mode, header.glyphBytes};
  out.insert(out.end(), font.rows.begin(), font.rows.end());
  AppendPsf1Table(table, out);
  return {};
}

FontError EncodePsf2(const Font& font, std::vector<std::uint8_t>& out) {
  if (FontError error = CheckPsfShape(font)) return error;
  Psf2Header header;
  header.version = kPsf2Version;
  header.headerBytes = Psf2Header::kBytes;
  header.flags = kPsf2HasTable;
  header.glyphCount = static_cast<std::uint32_t>(font.glyphCount);
  header.glyphBytes = static_cast<std::uint32_t>(font.height);
  header.height = static_cast<std::uint32_t>(font.height);
  header.width = static_cast<std::uint32_t>(std::clamp(font.width, 1, kGlyphWidth));
  out.assign(std::begin(kPsf2Magic), std::end(kPsf2Magic));
  for (const std::uint32_t field :
       {header.version, header.headerBytes, header.flags, header.glyphCount, header.glyphBytes,
        header.height, header.width})
    PutLe32(out, field);
  out.insert(out.end(), font.rows.begin(), font.rows.end());
  AppendPsf2Table(TableToWrite(font), out);
  return {};
}

FontError EncodePsfLikeSource(const Font& font, std::vector<std::uint8_t>& out) {
  const bool psf2 = font.source == FontFormat::kPsf2;
  if (font.psfHeader.empty()) return psf2 ? EncodePsf2(font, out) : EncodePsf1(font, out);
  if (font.rows.size() != font.rowsAsRead.size())
    return Fail("the glyphs no longer match the PSF header they were read with");
  // A table edited since it was read is written anew; the header then says the file has one.
  const bool hadTable = psf2 ? (ReadPsf2Header(font.psfHeader).flags & kPsf2HasTable) != 0
                             : ReadPsf1Header(font.psfHeader).HasTable();
  const std::vector<GlyphUnicode> asRead =
      hadTable ? ReadTable(font.psfTrailer, psf2, font.glyphCount) : std::vector<GlyphUnicode>{};
  if (font.unicode == asRead) {
    out = font.psfHeader;
    out.insert(out.end(), font.rows.begin(), font.rows.end());
    out.insert(out.end(), font.psfTrailer.begin(), font.psfTrailer.end());
    return {};
  }
  out = font.psfHeader;
  if (psf2) {
    out[sizeof kPsf2Magic + 2 * sizeof(std::uint32_t)] |= kPsf2HasTable;
  } else {
    out[2] = static_cast<std::uint8_t>((out[2] & kPsf1Mode512) | Psf1TableMode(font.unicode));
  }
  out.insert(out.end(), font.rows.begin(), font.rows.end());
  psf2 ? AppendPsf2Table(TableToWrite(font), out) : AppendPsf1Table(TableToWrite(font), out);
  return {};
}

}  // namespace kf::fonts
