// Feeds arbitrary bytes to one font reader (chosen when built: KF_FUZZ_READER_psf, _bitmap,
// _png, _yaff or _gzip), then writes whatever it read in every format (OTB and TrueType too),
// and like its source.
// Besides the sanitizers' checks, a font read must have as many rows as it claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fonts/font_codecs.h"
#include "fonts/font_formats.h"
#include "fonts/sfnt_writer.h"

namespace {

using kf::fonts::Font;
using kf::fonts::FontFormat;

kf::fonts::FontError Read(std::span<const std::uint8_t> bytes, Font& font) {
#if defined(KF_FUZZ_READER_psf)
  return kf::fonts::DecodeFont(bytes, FontFormat::kPsf, font);
#elif defined(KF_FUZZ_READER_bitmap)
  // The first byte picks BDF or PCF.
  if (bytes.empty()) return {true, "empty"};
  const FontFormat format = (bytes[0] & 1) != 0 ? FontFormat::kPcf : FontFormat::kBdf;
  return kf::fonts::DecodeFont(bytes.subspan(1), format, font);
#elif defined(KF_FUZZ_READER_png)
  return kf::fonts::DecodeFont(bytes, FontFormat::kPng, font);
#elif defined(KF_FUZZ_READER_yaff)
  return kf::fonts::DecodeFont(bytes, FontFormat::kYaff, font);
#elif defined(KF_FUZZ_READER_gzip)
  std::vector<std::uint8_t> unpacked;
  if (kf::fonts::FontError error = kf::fonts::Gunzip(bytes, unpacked)) return error;
  return kf::fonts::DecodeFont(unpacked, FontFormat::kRaw, font);
#else
#error "build with one of KF_FUZZ_READER_psf, _bitmap, _png, _yaff, _gzip"
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Font font;
  if (Read(std::span<const std::uint8_t>(data, size), font)) return 0;
  if (font.rows.size() != static_cast<std::size_t>(font.glyphCount) * font.height) std::abort();
  if (font.height < 1 || font.height > kf::fonts::kMaxReadRows) std::abort();
  std::vector<std::uint8_t> out;
  for (const FontFormat format : {FontFormat::kRaw, FontFormat::kPsf, FontFormat::kPsf2,
                                  FontFormat::kBdf, FontFormat::kPng, FontFormat::kYaff})
    (void)kf::fonts::EncodeFont(font, format, out);
  for (const bool nineDots : {false, true})
    for (const auto kind : {kf::fonts::SfntKind::kBitmapOnly, kf::fonts::SfntKind::kOutlines})
      (void)kf::fonts::EncodeSfnt(font, {kind, nineDots, false, "Fuzz", "1.0", 0}, out);
  font.rows[0] ^= 1;  // one edited glyph for the like-source save
  (void)kf::fonts::EncodeLikeSource(font, out);
  (void)kf::fonts::ToCharSet(font, font.glyphCount > kf::kGlyphCount ? 1 : 0);
  return 0;
}
