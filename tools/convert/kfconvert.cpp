#include "tools/convert/kfconvert.h"

#include <cstdio>
#include <optional>

#include "fonts/font_formats.h"
#include "platform/common/kfont_version.h"
#include "platform/dos/dos_file.h"
#include "platform/files/safe_save.h"
#include "tools/convert/kfconvert_sfnt.h"

namespace kf {
namespace {

using fonts::CharSet;
using fonts::Font;
using fonts::FontError;
using fonts::FontFormat;

constexpr int kUsageStatus = kKfconvertUsageStatus;
constexpr int kFailureStatus = kKfconvertFailureStatus;

constexpr const char* kUsage =
    "usage: kfconvert [--from FORMAT] [--to FORMAT] [--half 0|1] [--codepage NAME] INPUT OUTPUT\n"
    "       kfconvert [--from FORMAT] [--to psf|psf2] --dual LOWER UPPER OUTPUT\n"
    "formats: raw psf psf2 bdf pcf (read only) png yaff; by default from the name's ending\n"
    "(.psf .psfu .bdf .pcf .png .yaff, anything else raw; .gz adds gzip)\n"
    "       kfconvert [--dots 9] [--aspect 4:3] [--family NAME] INPUT OUTPUT.otb|.ttf\n"
    "       kfconvert --install [--otb] [--family NAME] FONT;  kfconvert --uninstall FAMILY\n"
    "--codepage: the code page (as iconv names it) whose characters go to codes 0-255\n";

struct Options {
  std::optional<FontFormat> from;
  std::optional<FontFormat> to;
  std::optional<int> half;
  std::optional<fonts::CodePage> codePage;
  bool dual = false;
  std::vector<std::string> files;
};

// Parses the command line; an empty optional after printing the reason means a usage error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err) {
  Options options;
  bool optionsEnded = false;  // after "--" every word is a file name
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "--") {
      if (optionsEnded) options.files.push_back(arg);
      optionsEnded = true;
      continue;
    }
    const bool takesValue =
        arg == "--from" || arg == "--to" || arg == "--half" || arg == "--codepage";
    if (takesValue && i + 1 >= args.size()) {
      err << "kfconvert: " << arg << " needs a value\n" << kUsage;
      return std::nullopt;
    }
    if (arg == "--from" || arg == "--to") {
      FontFormat format;
      if (!fonts::ParseFormatName(args[++i], format)) {
        err << "kfconvert: unknown format \"" << args[i] << "\"\n" << kUsage;
        return std::nullopt;
      }
      (arg == "--from" ? options.from : options.to) = format;
    } else if (arg == "--half") {
      const std::string& value = args[++i];
      if (value != "0" && value != "1") {
        err << "kfconvert: --half takes 0 (glyphs 0-255) or 1 (glyphs 256-511)\n";
        return std::nullopt;
      }
      options.half = value == "1" ? 1 : 0;
    } else if (arg == "--codepage") {
      fonts::CodePage page;
      if (FontError error = fonts::LoadCodePage(args[++i], page)) {
        err << "kfconvert: --codepage: " << error.what << "\n";
        return std::nullopt;
      }
      options.codePage = std::move(page);
    } else if (arg == "--dual") {
      options.dual = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      err << "kfconvert: unknown option " << arg << "\n" << kUsage;
      return std::nullopt;
    } else {
      options.files.push_back(arg);
    }
  }
  const std::size_t wanted = options.dual ? 3 : 2;
  if (options.files.size() != wanted) {
    err << kUsage;
    return std::nullopt;
  }
  return options;
}

std::string ListCodes(const std::vector<int>& codes) {
  std::string text;
  char hex[8];
  for (const int code : codes) {
    std::snprintf(hex, sizeof hex, " 0x%02x", code);
    text += hex;
  }
  return text;
}

fonts::ReadOptions ReadOptionsOf(const Options& options) {
  fonts::ReadOptions read;
  read.codePage = options.codePage ? &*options.codePage : nullptr;
  read.keepSource = false;  // kfconvert writes new files only
  return read;
}

// Reads `path` into a font the cell can hold, telling which codes are left blank.
bool ReadFont(const std::string& path, const Options& options, Font& font, std::ostream& err) {
  ConvertFailure fail(err);
  const FontFormat format = options.from.value_or(fonts::FormatForName(path));
  if (FontError error = fonts::ReadFontFile(path, format, font, ReadOptionsOf(options)))
    return fail(path, error.what), false;
  if (FontError error = fonts::CheckFitsCell(font)) return fail(path, error.what), false;
  if (options.half.value_or(0) * kGlyphCount >= font.glyphCount)
    return fail(path,
                "it has only " + std::to_string(font.glyphCount) + " glyphs; --half 1 needs 512"),
           false;
  if (!font.blankCodes.empty())
    err << "kfconvert: " << path
        << ": left blank (not in the font, or wider than 8 pixels):" << ListCodes(font.blankCodes)
        << "\n";
  return true;
}

// Glyphs 256 * half ... of `font` as a font of their own, at the font's own shape.
Font TakeHalf(const Font& font, int half) {
  if (font.glyphCount == kGlyphCount) return font;
  Font taken = font;
  const auto first = static_cast<std::size_t>(half) * kGlyphCount;
  const auto bytes = static_cast<std::size_t>(kGlyphCount) * static_cast<std::size_t>(font.height);
  taken.glyphCount = kGlyphCount;
  taken.rows.assign(font.rows.begin() + static_cast<std::ptrdiff_t>(first * font.height),
                    font.rows.begin() + static_cast<std::ptrdiff_t>(first * font.height + bytes));
  if (!font.unicode.empty())
    taken.unicode.assign(font.unicode.begin() + static_cast<std::ptrdiff_t>(first),
                         font.unicode.begin() + static_cast<std::ptrdiff_t>(first + kGlyphCount));
  taken.rowsAsRead = taken.rows;
  return taken;
}

// Reads `path` and takes glyphs 256 * --half onwards into the 16-row cell.
bool ReadCharSet(const std::string& path, const Options& options, CharSet& set, std::ostream& err) {
  Font font;
  if (!ReadFont(path, options, font, err)) return false;
  set = fonts::ToCharSet(font, options.half.value_or(0));
  return true;
}

int Write(const std::string& path, const Font& font, FontFormat format, std::ostream& err) {
  bool gzip = false;
  fonts::FormatForName(path, &gzip);
  std::vector<std::uint8_t> bytes;
  if (FontError error = fonts::EncodeFont(font, format, bytes))
    return ConvertFailure(err)(path, error.what);
  if (gzip) {
    std::vector<std::uint8_t> packed;
    if (FontError error = fonts::Gzip(bytes, packed)) return ConvertFailure(err)(path, error.what);
    bytes.swap(packed);
  }
  std::string reason;
  if (SaveFileSafely(path, bytes, reason) != kDosOk) return ConvertFailure(err)(path, reason);
  return 0;
}

// The font as the output format takes it: the raw file is 256 glyphs in the 16-row cell; a PNG
// sheet 256 glyphs at their own height; the others the whole font, or the half asked for.
Font ShapeForOutput(const Font& font, const Options& options, FontFormat to) {
  const int half = options.half.value_or(0);
  if (to == FontFormat::kRaw) {
    Font cell = fonts::FromCharSet(fonts::ToCharSet(font, half));
    cell.unicode = TakeHalf(font, half).unicode;
    return cell;
  }
  if (to == FontFormat::kPng || options.half) return TakeHalf(font, half);
  return font;
}

int Convert(const Options& options, std::ostream& err) {
  const std::string& output = options.files[1];
  const FontFormat to = options.to.value_or(fonts::FormatForName(output));
  if (to == FontFormat::kPcf)
    return ConvertFailure(err)(output,
                               "PCF fonts are read only; write BDF and compile it with bdftopcf");
  Font font;
  if (!ReadFont(options.files[0], options, font, err)) return kFailureStatus;
  return Write(output, ShapeForOutput(font, options, to), to, err);
}

int MakeDual(const Options& options, std::ostream& err) {
  const std::string& output = options.files[2];
  const FontFormat to = options.to.value_or(FontFormat::kPsf);
  if (to != FontFormat::kPsf && to != FontFormat::kPsf2)
    return ConvertFailure(err)(output, "a dual font is a PSF font (--to psf or --to psf2)");
  CharSet lower;
  CharSet upper;
  if (!ReadCharSet(options.files[0], options, lower, err)) return kFailureStatus;
  if (!ReadCharSet(options.files[1], options, upper, err)) return kFailureStatus;
  return Write(output, fonts::DualFont(lower, upper), to, err);
}

}  // namespace

int RunKfconvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && args[0] == "--version") {
    out << "kfconvert " << kKfontVersion << "\n";
    return 0;
  }
  if (args.size() == 1 && args[0] == "--help") {
    out << kUsage;
    return 0;
  }
  if (WantsSfnt(args)) return RunSfnt(args, out, err);
  const std::optional<Options> options = ParseOptions(args, err);
  if (!options) return kUsageStatus;
  return options->dual ? MakeDual(*options, err) : Convert(*options, err);
}

}  // namespace kf
