#include "draw/font_formats.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "draw/transforms.h"

namespace kf {
namespace {

// Far beyond any font of 256 glyphs; a bigger file is not one to edit here.
constexpr std::size_t kMaxFontFileBytes = 16u << 20;

bool EndsWith(const std::string& name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = name[name.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

enum class FileRead { kRead, kMissing, kFailed };

FileRead ReadWholeFile(const std::string& name, std::vector<std::uint8_t>& data,
                       std::string& error) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::kMissing;
    error = std::strerror(errno);
    return FileRead::kFailed;
  }
  data.clear();
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      return FileRead::kFailed;
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
    if (data.size() > kMaxFontFileBytes) {
      error = "the file is too big for a font";
      close(fd);
      return FileRead::kFailed;
    }
  }
  close(fd);
  return FileRead::kRead;
}

bool StartsWith(const std::vector<std::uint8_t>& data, std::string_view magic) {
  return data.size() >= magic.size() && std::memcmp(data.data(), magic.data(), magic.size()) == 0;
}

bool ReadByContent(const std::vector<std::uint8_t>& data, int half, GlyphFont& font,
                   FontOrigin& origin, std::string& error) {
  if (StartsWith(data, "\x36\x04") || StartsWith(data, "\x72\xb5\x4a\x86"))
    return ReadPsfFont(data, half, font, origin.format, error);
  if (half != 0) {
    error = "only a PSF font has a second half";
    return false;
  }
  if (StartsWith(data, "STARTFONT")) {
    origin.format = FontFormat::kBdf;
    return ReadBdfFont(data, font, error);
  }
  origin.format = FontFormat::kRaw;
  return ReadRawFont(data, font, error);
}

}  // namespace

FontOrigin OriginForName(const std::string& name) {
  FontOrigin origin;
  origin.gzipped = EndsWith(name, ".gz");
  const std::string bare = origin.gzipped ? name.substr(0, name.size() - 3) : name;
  if (EndsWith(bare, ".psf") || EndsWith(bare, ".psfu"))
    origin.format = FontFormat::kPsf1;
  else if (EndsWith(bare, ".bdf"))
    origin.format = FontFormat::kBdf;
  return origin;
}

OpenResult OpenFont(const std::string& name, int half, GlyphFont& font, FontOrigin& origin,
                    std::string& error) {
  std::vector<std::uint8_t> data;
  switch (ReadWholeFile(name, data, error)) {
    case FileRead::kMissing:
      return OpenResult::kMissing;
    case FileRead::kFailed:
      return OpenResult::kRefused;
    case FileRead::kRead:
      break;
  }
  FontOrigin read;
  read.half = half;
  if (IsGzip(data)) {
    read.gzipped = true;
    std::vector<std::uint8_t> packed = std::move(data);
    if (!Gunzip(packed, data, read.gzipHeader, error)) return OpenResult::kRefused;
  }
  GlyphFont glyphs;
  if (!ReadByContent(data, half, glyphs, read, error)) return OpenResult::kRefused;
  read.data = std::move(data);
  read.asRead = glyphs;
  font = glyphs;
  origin = std::move(read);
  return OpenResult::kOpened;
}

bool EncodeFont(const GlyphFont& font, const FontOrigin& origin, std::vector<std::uint8_t>& bytes,
                std::string& error) {
  std::vector<std::uint8_t> data;
  switch (origin.format) {
    case FontFormat::kRaw:
      data = WriteRawFont(font);
      break;
    case FontFormat::kPsf1:
    case FontFormat::kPsf2:
      if (origin.data.empty())
        data = WriteNewPsfFont(font);
      else if (!PatchPsfFont(font, origin, data, error))
        return false;
      break;
    case FontFormat::kBdf:
      if (origin.data.empty())
        data = WriteNewBdfFont(font);
      else if (!PatchBdfFont(font, origin, data, error))
        return false;
      break;
  }
  if (!origin.gzipped) {
    bytes = std::move(data);
    return true;
  }
  return Gzip(data, origin.gzipHeader, bytes, error);
}

// 256 glyphs of h bytes each, h from 1 to 16.
bool ReadRawFont(const std::vector<std::uint8_t>& data, GlyphFont& font, std::string& error) {
  const std::size_t size = data.size();
  if (size == 0 || size % kDrawGlyphCount != 0 || size / kDrawGlyphCount > kDrawMaxHeight) {
    error = "not a font: a raw font is 256 glyphs of 1 to 16 bytes (256 to 4096 bytes), this "
            "file has " +
            std::to_string(size);
    return false;
  }
  const int height = static_cast<int>(size / kDrawGlyphCount);
  font = GlyphFont{};
  font.shape = {height, kDrawMaxWidth};
  for (int code = 0; code < kDrawGlyphCount; ++code)
    for (int row = 0; row < height; ++row)
      font.glyphs[code][row] = data[static_cast<std::size_t>(code * height + row)];
  return true;
}

std::vector<std::uint8_t> WriteRawFont(const GlyphFont& font) {
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(kDrawGlyphCount * font.shape.height));
  for (const Glyph& glyph : font.glyphs)
    data.insert(data.end(), glyph.begin(), glyph.begin() + font.shape.height);
  return data;
}

}  // namespace kf
