// Reading whole font files, and gzip through zlib.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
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

// Inflates a gzip file fed in pieces, member after member, into a sink; the cap applies to
// everything the members unpack to.
class GzipInflater {
 public:
  using Sink = std::function<FontError(Bytes)>;
  GzipInflater();
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;
  FontError Feed(Bytes in, const Sink& sink);
  // Whether the input ended at the end of a member.
  FontError Finish() const;

 private:
  z_stream stream_{};
  bool started_ = false;
  bool betweenMembers_ = false;
  int members_ = 0;
  std::size_t total_ = 0;
};

GzipInflater::GzipInflater() { started_ = inflateInit2(&stream_, kGzipWindowBits) == Z_OK; }

GzipInflater::~GzipInflater() {
  if (started_) inflateEnd(&stream_);
}

FontError GzipInflater::Feed(Bytes in, const Sink& sink) {
  if (!started_) return Fail("zlib cannot start");
  std::uint8_t chunk[kChunk];
  bool outputFull = false;  // zlib may hold more output after taking all the input
  while (!in.empty() || outputFull) {
    if (betweenMembers_) {
      if (in.empty()) break;
      // gzip reads a file of several members as their concatenation; anything else after a
      // member is not gzip data.
      if (in[0] != kGzipMagic[0] || (in.size() > 1 && in[1] != kGzipMagic[1]))
        return Fail("it has bytes after its gzip data that are not another gzip member");
      inflateReset(&stream_);
      betweenMembers_ = false;
    }
    stream_.next_in = const_cast<Bytef*>(in.data());
    stream_.avail_in = static_cast<uInt>(in.size());
    stream_.next_out = chunk;
    stream_.avail_out = sizeof chunk;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      return Fail("its gzip stream is damaged");
    const std::size_t made = sizeof chunk - stream_.avail_out;
    outputFull = stream_.avail_out == 0;
    total_ += made;
    if (total_ > kMaxFontFileBytes)
      return Fail("it unpacks to more than any font (more than 64 MiB)");
    if (made > 0)
      if (FontError error = sink(Bytes(chunk, made))) return error;
    in = in.subspan(in.size() - stream_.avail_in);
    if (status == Z_STREAM_END) {
      betweenMembers_ = true;
      outputFull = false;
      ++members_;
    } else if (made == 0 && !outputFull && status == Z_BUF_ERROR) {
      break;  // it needs input that has not come yet
    }
  }
  return {};
}

FontError GzipInflater::Finish() const {
  if (!started_) return Fail("zlib cannot start");
  if (!betweenMembers_ || members_ == 0) return Fail("its gzip stream is damaged or cut short");
  return {};
}

}  // namespace

bool IsGzip(Bytes bytes) {
  return bytes.size() >= 2 && bytes[0] == kGzipMagic[0] && bytes[1] == kGzipMagic[1];
}

FontError Gunzip(Bytes bytes, std::vector<std::uint8_t>& out, std::vector<std::uint8_t>* header) {
  out.clear();
  GzipInflater inflater;
  if (FontError error = inflater.Feed(bytes, [&out](Bytes made) {
        out.insert(out.end(), made.begin(), made.end());
        return FontError{};
      }))
    return error;
  if (FontError error = inflater.Finish()) return error;
  if (header != nullptr) header->assign(bytes.begin(), bytes.begin() + GzipHeaderLength(bytes));
  return {};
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

namespace {

// A BDF read in pieces, through gzip where it is packed: what a large font needs, since
// only the characters taken are kept.
FontError StreamBdf(int fd, const ReadOptions& options, Font& font) {
  BdfReader reader(options);
  GzipInflater inflater;
  const GzipInflater::Sink toReader = [&reader](Bytes piece) { return reader.Feed(piece); };
  std::vector<std::uint8_t> chunk(kChunk);
  std::size_t total = 0;
  bool gzip = false;
  for (bool first = true;; first = false) {
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FailErrno("cannot read it");
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    if (total > kMaxFontFileBytes) return Fail("it is larger than any font (more than 64 MiB)");
    const Bytes piece(chunk.data(), static_cast<std::size_t>(got));
    if (first) gzip = IsGzip(piece);
    if (FontError error = gzip ? inflater.Feed(piece, toReader) : reader.Feed(piece)) return error;
  }
  if (gzip)
    if (FontError error = inflater.Finish()) return error;
  if (FontError error = reader.Finish(font)) return error;
  FinishReading(FontFormat::kBdf, options, font);
  return {};
}

}  // namespace

FontError ReadFontFile(const std::string& path, FontFormat format, Font& font,
                       const ReadOptions& options) {
  if (format == FontFormat::kBdf) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return FailErrno("cannot open it");
    struct stat st {};
    if (fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail("it is a directory");
    return StreamBdf(fd.Get(), options, font);
  }
  std::vector<std::uint8_t> bytes;
  if (FontError error = ReadFileBytes(path, bytes)) return error;
  if (IsGzip(bytes)) {
    std::vector<std::uint8_t> unpacked;
    if (FontError error = Gunzip(bytes, unpacked)) return error;
    bytes.swap(unpacked);
  }
  return DecodeFont(bytes, format, font, options);
}

}  // namespace kf::fonts
