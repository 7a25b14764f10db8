// Reading whole font files, and gzip through zlib.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "fonts/font_codecs.h"
#include "platform/common/unique_fd.h"
#include "platform/dos/dos_file.h"

namespace kf::fonts {
namespace {

constexpr std::uint8_t kGzipMagic[] = {0x1F, 0x8B};
constexpr std::size_t kGzipFixedHeaderBytes = 10;
constexpr std::size_t kGzipFlagsAt = 3;
constexpr std::uint8_t kGzipFlagHeaderCrc = 0x02, kGzipFlagExtra = 0x04, kGzipFlagName = 0x08,
                       kGzipFlagComment = 0x10;
constexpr int kGzipWindowBits = 15 + 16;  // zlib's way of asking for the gzip wrapper
constexpr std::size_t kChunk = 64 * 1024;

FontError FailErrno(const std::string& doing) { return Fail(doing + ": " + std::strerror(errno)); }

FontError ReadAll(int fd, std::vector<std::uint8_t>& out) {
  out.clear();
  std::uint8_t chunk[kChunk];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FailErrno("cannot read it");
    if (got == 0) return {};
    if (out.size() + static_cast<std::size_t>(got) > kMaxFontFileBytes)
      return Fail("it is larger than any font (more than 64 MiB)");
    out.insert(out.end(), chunk, chunk + got);
  }
}

// The length of a gzip member's header (one zlib has read whole), or 0 when it is cut short.
std::size_t GzipHeaderLength(Bytes bytes) {
  if (bytes.size() < kGzipFixedHeaderBytes) return 0;
  const std::uint8_t flags = bytes[kGzipFlagsAt];
  std::size_t at = kGzipFixedHeaderBytes;
  if (flags & kGzipFlagExtra) {
    if (at + 2 > bytes.size()) return 0;
    at += 2 + (bytes[at] | bytes[at + 1] << 8);
  }
  for (const std::uint8_t zeroEnded : {kGzipFlagName, kGzipFlagComment}) {
    if (!(flags & zeroEnded)) continue;
    while (at < bytes.size() && bytes[at] != 0) ++at;
    ++at;
  }
  if (flags & kGzipFlagHeaderCrc) at += 2;
  return at <= bytes.size() ? at : 0;
}

}  // namespace

bool IsGzip(Bytes bytes) {
  return bytes.size() >= 2 && bytes[0] == kGzipMagic[0] && bytes[1] == kGzipMagic[1];
}

FontError Gunzip(Bytes bytes, std::vector<std::uint8_t>& out, std::vector<std::uint8_t>* header) {
  out.clear();
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return Fail("zlib cannot start");
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::uint8_t chunk[kChunk];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const std::size_t made = sizeof chunk - stream.avail_out;
    if (out.size() + made > kMaxFontFileBytes) {
      inflateEnd(&stream);
      return Fail("it unpacks to more than any font (more than 64 MiB)");
    }
    out.insert(out.end(), chunk, chunk + made);
    if (status == Z_OK && made == 0 && stream.avail_in == 0) status = Z_BUF_ERROR;
  }
  inflateEnd(&stream);
  if (status == Z_STREAM_END) {
    if (header != nullptr) header->assign(bytes.begin(), bytes.begin() + GzipHeaderLength(bytes));
    return {};
  }
  if (status == Z_BUF_ERROR) return Fail("its gzip stream is damaged or cut short");
  return Fail("its gzip stream is damaged");
}

FontError Gzip(Bytes bytes, std::vector<std::uint8_t>& out, Bytes header) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return Fail("zlib cannot start");
  out.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return Fail("zlib could not compress it");
  if (!header.empty()) {
    out.erase(out.begin(), out.begin() + kGzipFixedHeaderBytes);
    out.insert(out.begin(), header.begin(), header.end());
  }
  return {};
}

FontError ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, bool* missing) {
  if (missing != nullptr) *missing = false;
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (missing != nullptr) *missing = errno == ENOENT;
    return FailErrno("cannot open it");
  }
  struct stat st {};
  if (fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail("it is a directory");
  return ReadAll(fd.Get(), bytes);
}

FontError ReadFontFile(const std::string& path, FontFormat format, Font& font) {
  std::vector<std::uint8_t> bytes;
  if (FontError error = ReadFileBytes(path, bytes)) return error;
  if (IsGzip(bytes)) {
    std::vector<std::uint8_t> unpacked;
    if (FontError error = Gunzip(bytes, unpacked)) return error;
    bytes.swap(unpacked);
  }
  return DecodeFont(bytes, format, font);
}

}  // namespace kf::fonts
