// gzip members in memory with zlib. The header of a member read is kept and written again in
// front of the new data, so a saved font.gz keeps its name and time stamp.
#include <zlib.h>

#include "draw/font_formats.h"

namespace kf {
namespace {

constexpr std::uint8_t kGzipId1 = 0x1f, kGzipId2 = 0x8b, kDeflate = 8;
constexpr std::uint8_t kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08,
                       kFlagComment = 0x10;
constexpr std::size_t kFixedHeaderBytes = 10;
constexpr std::size_t kMaxUnpackedBytes = 16u << 20;  // a font is far smaller
constexpr int kRawDeflateWindow = -15, kGzipWindow = 15 + 16;
constexpr int kMemoryLevel = 8;
// A header of our own for a font that was not read from a gzip file: no name, no time,
// Unix as the system.
constexpr std::uint8_t kPlainHeader[kFixedHeaderBytes] = {kGzipId1, kGzipId2, kDeflate, 0, 0,
                                                          0,        0,        0,        0, 3};

// The length of the member's header, or 0 when it is cut short.
std::size_t HeaderLength(const std::vector<std::uint8_t>& data) {
  if (data.size() < kFixedHeaderBytes) return 0;
  const std::uint8_t flags = data[3];
  std::size_t at = kFixedHeaderBytes;
  if (flags & kFlagExtra) {
    if (at + 2 > data.size()) return 0;
    at += 2 + (data[at] | data[at + 1] << 8);
  }
  for (const std::uint8_t zeroEnded : {kFlagName, kFlagComment}) {
    if (!(flags & zeroEnded)) continue;
    while (at < data.size() && data[at] != 0) ++at;
    ++at;
  }
  if (flags & kFlagHeaderCrc) at += 2;
  return at <= data.size() ? at : 0;
}

void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

bool IsGzip(const std::vector<std::uint8_t>& data) {
  return data.size() >= 2 && data[0] == kGzipId1 && data[1] == kGzipId2;
}

bool Gunzip(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& data,
            std::vector<std::uint8_t>& header, std::string& error) {
  const std::size_t headerLength = HeaderLength(packed);
  if (headerLength == 0 || packed[2] != kDeflate) {
    error = "its gzip header is damaged";
    return false;
  }
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindow) != Z_OK) {
    error = "zlib could not start";
    return false;
  }
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  data.clear();
  int status = Z_OK;
  std::uint8_t chunk[65536];
  while (status == Z_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    data.insert(data.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    if (data.size() > kMaxUnpackedBytes) status = Z_MEM_ERROR;
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) {
    error = status == Z_MEM_ERROR ? "it unpacks to more than a font can be"
                                  : "its gzip data is damaged or cut short";
    return false;
  }
  header.assign(packed.begin(), packed.begin() + static_cast<long>(headerLength));
  return true;
}

bool Gzip(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& header,
          std::vector<std::uint8_t>& packed, std::string& error) {
  packed.clear();
  if (header.empty())
    packed.assign(std::begin(kPlainHeader), std::end(kPlainHeader));
  else
    packed = header;
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflateWindow, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    error = "zlib could not start";
    return false;
  }
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  std::uint8_t chunk[65536];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = deflate(&stream, Z_FINISH);
    packed.insert(packed.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  }
  deflateEnd(&stream);
  if (status != Z_STREAM_END) {
    error = "zlib could not pack the font";
    return false;
  }
  AppendLe32(packed,
             static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size()))));
  AppendLe32(packed, static_cast<std::uint32_t>(data.size()));
  return true;
}

}  // namespace kf
