// A picture sheet: 16 x 16 cells of 8 pixels by the glyph height, code c at column c % 16,
// row c / 16, in two colours. In a palette image palette entry 0 is the paper; in any other
// the colour most pixels have. Every pixel of another colour is ink.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "fonts/font_codecs.h"

namespace kf::fonts {
namespace {

constexpr int kSheetColumns = 16;
constexpr int kSheetWidth = kSheetColumns * kGlyphWidth;
constexpr png_uint_32 kMaxSheetHeight = kSheetColumns * kMaxReadRows;
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;
constexpr png_color kPaper = {255, 255, 255};
constexpr png_color kInk = {0, 0, 0};

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkFrameBytes = 12;  // length, type and CRC around the data
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr png_uint_32 kMaxCachedChunks = 128;
// Ancillary chunks a font sheet does not need; libpng skips them without keeping them.
constexpr png_byte kIgnoredChunks[] =
    "tEXt\0zTXt\0iTXt\0sPLT\0iCCP\0eXIf\0tIME\0hIST\0pCAL\0sCAL\0"
    "sTER\0oFFs\0pHYs\0cHRM\0gAMA\0sRGB\0sBIT\0bKGD";

std::uint32_t Be32(Bytes bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
         std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

// Walks the chunks over the file in memory, so that none that claims more bytes than the
// file holds reaches libpng (which would allocate what it claims).
FontError CheckChunks(Bytes bytes) {
  std::size_t at = kSignatureBytes;
  constexpr std::size_t kLengthAndType = 8;
  while (at + kLengthAndType <= bytes.size()) {
    const std::uint32_t length = Be32(bytes, at);
    const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    const std::size_t left = bytes.size() - at;
    if (length > kMaxChunkLength || left < kChunkFrameBytes || length > left - kChunkFrameBytes)
      return Fail("PNG: its \"" + type + "\" chunk claims " + std::to_string(length) +
                  " bytes, more than the file holds");
    at += kChunkFrameBytes + length;
    if (type == "IEND") return {};
  }
  return Fail("PNG: the file is cut short (it ends before its IEND chunk)");
}

struct MemoryReader {
  Bytes bytes;
  std::size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->bytes.size() - reader->at) png_error(png, "the file is cut short");
  std::memcpy(data, reader->bytes.data() + reader->at, length);
  reader->at += length;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// libpng's messages stay quiet; the failure is reported once by the caller.
void QuietWarning(png_structp, png_const_charp) {}
void JumpOnError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message;
  png_longjmp(png, 1);
}

// The sheet as one 32-bit colour per pixel (RGBA, or the palette index for palette images).
struct Sheet {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool palette = false;
  std::vector<std::uint32_t> pixels;
  std::vector<png_bytep> rowPointers;  // here, not in ReadSheet, so a longjmp skips no destructor
};

std::uint32_t Pack(const png_byte* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Reads the image; false with `error` set when libpng refuses it or its size is wrong. Objects
// with destructors live in the caller, since libpng's errors longjmp back to the setjmp here.
bool ReadSheet(png_structp png, png_infop info, Sheet& sheet, std::vector<png_byte>& buffer,
               std::string& error) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kSheetWidth, kMaxSheetHeight);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                              static_cast<int>(sizeof kIgnoredChunks / 5));
  png_read_info(png, info);
  sheet.width = png_get_image_width(png, info);
  sheet.height = png_get_image_height(png, info);
  if (sheet.width != kSheetWidth || sheet.height % kSheetColumns != 0) {
    error = "it is " + std::to_string(sheet.width) + " x " + std::to_string(sheet.height) +
            " pixels; a sheet is 128 pixels wide and 16 cells tall (128 x 256 for 8 x 16)";
    return false;
  }
  // Palette images keep their indexes; everything else becomes 8-bit RGBA.
  sheet.palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (sheet.palette) {
    png_set_packing(png);
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const std::size_t perPixel = sheet.palette ? 1 : 4;
  if (rowBytes != sheet.width * perPixel) {
    error = "its pixel layout is not one libpng can expand";
    return false;
  }
  buffer.assign(rowBytes * sheet.height, 0);
  sheet.rowPointers.resize(sheet.height);
  for (png_uint_32 y = 0; y < sheet.height; ++y)
    sheet.rowPointers[y] = buffer.data() + y * rowBytes;
  png_read_image(png, sheet.rowPointers.data());
  png_read_end(png, nullptr);
  sheet.pixels.resize(static_cast<std::size_t>(sheet.width) * sheet.height);
  for (std::size_t i = 0; i < sheet.pixels.size(); ++i)
    sheet.pixels[i] = sheet.palette ? buffer[i] : Pack(&buffer[i * 4]);
  return true;
}

// The paper colour, or false when the sheet has more than two colours.
bool FindPaper(const Sheet& sheet, std::uint32_t& paper) {
  std::uint32_t first = sheet.pixels[0];
  std::uint32_t second = first;
  std::size_t firstCount = 0;
  std::size_t secondCount = 0;
  for (const std::uint32_t pixel : sheet.pixels) {
    if (pixel == first) {
      ++firstCount;
    } else if (secondCount == 0 || pixel == second) {
      second = pixel;
      ++secondCount;
    } else {
      return false;
    }
  }
  paper = sheet.palette ? 0 : (secondCount > firstCount ? second : first);
  return true;
}

bool WriteSheet(png_structp png, png_infop info, png_uint_32 height, std::vector<png_bytep>& rows,
                std::vector<std::uint8_t>& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  const png_color palette[] = {kPaper, kInk};
  png_set_write_fn(png, &out, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, kSheetWidth, height, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 2);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

FontError DecodePng(Bytes bytes, Font& font) {
  if (bytes.size() < kSignatureBytes || png_sig_cmp(bytes.data(), 0, kSignatureBytes) != 0)
    return Fail("it is not a PNG");
  if (FontError error = CheckChunks(bytes)) return error;
  std::string error;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, JumpOnError, QuietWarning);
  if (png == nullptr) return Fail("libpng cannot start");
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{bytes};
  png_set_read_fn(png, &reader, ReadFromMemory);
  Sheet sheet;
  std::vector<png_byte> buffer;
  const bool ok = info != nullptr && ReadSheet(png, info, sheet, buffer, error);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return Fail(error.empty() ? "it is not a PNG libpng can read" : "PNG: " + error);
  std::uint32_t paper = 0;
  if (!FindPaper(sheet, paper))
    return Fail("it has more than two colours; a font sheet has paper and ink only");
  const int height = static_cast<int>(sheet.height / kSheetColumns);
  font = BlankFont(kGlyphCount, height, FontFormat::kPng);
  for (int c = 0; c < kGlyphCount; ++c) {
    const int left = (c % kSheetColumns) * kGlyphWidth;
    const int top = (c / kSheetColumns) * height;
    for (int r = 0; r < height; ++r) {
      std::uint8_t bits = 0;
      for (int x = 0; x < kGlyphWidth; ++x) {
        const std::size_t at = static_cast<std::size_t>(top + r) * kSheetWidth + left + x;
        if (sheet.pixels[at] != paper) bits |= static_cast<std::uint8_t>(0x80 >> x);
      }
      font.Glyph(c)[r] = bits;
    }
  }
  return {};
}

FontError EncodePng(const Font& font, std::vector<std::uint8_t>& out) {
  if (font.glyphCount != kGlyphCount) return Fail("a PNG sheet holds 256 glyphs");
  const png_uint_32 height = static_cast<png_uint_32>(font.height) * kSheetColumns;
  const std::size_t rowBytes = kSheetWidth / 8;
  std::vector<png_byte> pixels(rowBytes * height, 0);
  for (int c = 0; c < kGlyphCount; ++c)
    for (int r = 0; r < font.height; ++r)
      pixels[static_cast<std::size_t>((c / kSheetColumns) * font.height + r) * rowBytes +
             c % kSheetColumns] = font.Glyph(c)[r];
  std::string error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, JumpOnError, QuietWarning);
  if (png == nullptr) return Fail("libpng cannot start");
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowBytes;
  out.clear();
  const bool ok = info != nullptr && WriteSheet(png, info, height, rows, out);
  png_destroy_write_struct(&png, &info);
  return ok ? FontError{} : Fail("PNG: " + error);
}

}  // namespace kf::fonts
