#include "tools/convert/kfconvert_sfnt.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "fonts/font_formats.h"
#include "fonts/sfnt_writer.h"
#include "platform/common/kfont_version.h"
#include "platform/dos/dos_file.h"
#include "platform/files/safe_save.h"
#include "tools/convert/font_install.h"
#include "tools/convert/kfconvert.h"

namespace kf {
namespace {

using fonts::Font;
using fonts::FontError;
using fonts::SfntKind;
using fonts::SfntOptions;

constexpr int kUsageStatus = kKfconvertUsageStatus;
constexpr int kFailureStatus = kKfconvertFailureStatus;

constexpr const char* kSfntUsage =
    "usage: kfconvert [--from FORMAT] [--to otb|ttf] [--dots 8|9] [--aspect 4:3]\n"
    "                 [--family NAME] INPUT OUTPUT.otb|OUTPUT.ttf\n"
    "       kfconvert --install [--otb] [--dots 8|9] [--aspect 4:3] [--family NAME] FONT\n"
    "       kfconvert --uninstall FAMILY\n";

enum class Action { kConvert, kInstall, kUninstall };

struct SfntCommand {
  Action action = Action::kConvert;
  std::optional<fonts::FontFormat> from;
  std::optional<SfntKind> to;
  bool nineDots = false;
  bool aspect43 = false;
  bool withOtb = false;
  std::optional<std::string> family;
  std::vector<std::string> files;
};

std::optional<SfntKind> KindForName(const std::string& name) {
  if (fonts::NameEndsWith(name, ".otb")) return SfntKind::kBitmapOnly;
  if (fonts::NameEndsWith(name, ".ttf")) return SfntKind::kOutlines;
  return std::nullopt;
}

// A file's name without its folder and its ending (".gz" and one more).
std::string Stem(const std::string& path) {
  std::filesystem::path name = std::filesystem::path(path).filename();
  if (fonts::NameEndsWith(name.string(), ".gz")) name = name.stem();
  return name.has_extension() ? name.stem().string() : name.string();
}

bool UsageError(std::ostream& err, const std::string& what) {
  err << "kfconvert: " << what << "\n" << kSfntUsage;
  return false;
}

bool ParseValue(const std::string& option, const std::string& value, SfntCommand& command,
                std::ostream& err) {
  if (option == "--from") {
    fonts::FontFormat format;
    if (!fonts::ParseFormatName(value, format))
      return UsageError(err, "unknown format \"" + value + "\"");
    command.from = format;
  } else if (option == "--to") {
    if (value != "otb" && value != "ttf")
      return UsageError(err, "unknown format \"" + value + "\"");
    command.to = value == "otb" ? SfntKind::kBitmapOnly : SfntKind::kOutlines;
  } else if (option == "--dots") {
    if (value != "8" && value != "9") return UsageError(err, "--dots takes 8 or 9");
    command.nineDots = value == "9";
  } else if (option == "--aspect") {
    if (value != "4:3" && value != "1:1") return UsageError(err, "--aspect takes 4:3 (or 1:1)");
    command.aspect43 = value == "4:3";
  } else if (option == "--family") {
    command.family = value;
  }
  return true;
}

std::optional<SfntCommand> ParseSfntCommand(const std::vector<std::string>& args,
                                            std::ostream& err) {
  SfntCommand command;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "--") {
      if (optionsEnded) command.files.push_back(arg);
      optionsEnded = true;
    } else if (arg == "--from" || arg == "--to" || arg == "--dots" || arg == "--aspect" ||
               arg == "--family") {
      if (i + 1 >= args.size()) return UsageError(err, arg + " needs a value"), std::nullopt;
      if (!ParseValue(arg, args[++i], command, err)) return std::nullopt;
    } else if (arg == "--install" || arg == "--uninstall") {
      command.action = arg == "--install" ? Action::kInstall : Action::kUninstall;
    } else if (arg == "--otb") {
      command.withOtb = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(err, "unknown option " + arg + " for an OTB or TrueType font"),
             std::nullopt;
    } else {
      command.files.push_back(arg);
    }
  }
  const std::size_t wanted = command.action == Action::kConvert ? 2 : 1;
  if (command.files.size() != wanted) return UsageError(err, "wrong number of files"), std::nullopt;
  if (command.withOtb && command.action != Action::kInstall)
    return UsageError(err, "--otb goes with --install"), std::nullopt;
  if (command.withOtb && command.aspect43)
    return UsageError(err, "the 4:3 aspect changes outlines only, so it makes no OTB"),
           std::nullopt;
  return command;
}

// Reproducible files where the build asks for it; otherwise the time of writing.
std::int64_t CreationTime() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0')
    return std::strtoll(epoch, nullptr, 10);
  return static_cast<std::int64_t>(std::time(nullptr));
}

bool ReadSource(const std::string& path, const SfntCommand& command, Font& font,
                std::ostream& err) {
  const fonts::FontFormat format = command.from.value_or(fonts::FormatForName(path));
  if (FontError error = fonts::ReadFontFile(path, format, font))
    return ConvertFailure(err)(path, error.what), false;
  return true;
}

FontError Encode(const Font& font, const SfntCommand& command, const std::string& family,
                 SfntKind kind, std::vector<std::uint8_t>& bytes, bool& cp437) {
  SfntOptions options;
  options.kind = kind;
  options.nineDots = command.nineDots;
  options.aspect43 = command.aspect43;
  options.family = family;
  options.version = kKfontVersion;
  options.createdUnix = CreationTime();
  return fonts::EncodeSfnt(font, options, bytes, &cp437);
}

void NoteCp437(const std::string& input, bool cp437, std::ostream& err) {
  if (cp437)
    err << "kfconvert: " << input
        << ": it names no Unicode characters; its glyphs are taken as code page 437\n";
}

int Convert(const SfntCommand& command, std::ostream& err) {
  const std::string& input = command.files[0];
  const std::string& output = command.files[1];
  const std::optional<SfntKind> kind = command.to ? command.to : KindForName(output);
  if (!kind) return ConvertFailure(err)(output, "give it the ending .otb or .ttf, or --to otb|ttf");
  const std::string family = command.family.value_or(Stem(output));
  if (std::string problem = fonts::FamilyNameProblem(family); !problem.empty())
    return ConvertFailure(err)(output, problem);
  Font font;
  if (!ReadSource(input, command, font, err)) return kFailureStatus;
  std::vector<std::uint8_t> bytes;
  bool cp437 = false;
  if (FontError error = Encode(font, command, family, *kind, bytes, cp437))
    return ConvertFailure(err)(output, error.what);
  NoteCp437(input, cp437, err);
  std::string reason;
  if (SaveFileSafely(output, bytes, reason) != kDosOk) return ConvertFailure(err)(output, reason);
  return 0;
}

int Install(const SfntCommand& command, std::ostream& out, std::ostream& err) {
  const std::string& input = command.files[0];
  const std::string family = command.family.value_or(Stem(input));
  if (std::string problem = fonts::FamilyNameProblem(family); !problem.empty())
    return ConvertFailure(err)(input, problem);
  Font font;
  if (!ReadSource(input, command, font, err)) return kFailureStatus;
  std::vector<InstallFile> files;
  std::vector<std::string> stale;
  bool cp437 = false;
  for (const SfntKind kind : {SfntKind::kOutlines, SfntKind::kBitmapOnly}) {
    const bool bitmapOnly = kind == SfntKind::kBitmapOnly;
    const std::string path = InstalledFontPath(family, bitmapOnly ? ".otb" : ".ttf");
    if (bitmapOnly && !command.withOtb) {
      stale.push_back(path);  // an OTB of an earlier install would show the old glyphs
      continue;
    }
    InstallFile file{path, {}, bitmapOnly};
    if (FontError error = Encode(font, command, family, kind, file.bytes, cp437))
      return ConvertFailure(err)(input, error.what);
    files.push_back(std::move(file));
  }
  NoteCp437(input, cp437, err);
  std::vector<std::string> notes;
  const std::string error = InstallFonts(files, stale, notes);
  for (const std::string& note : notes) err << "kfconvert: " << note << "\n";
  if (!error.empty()) return ConvertFailure(err)(input, error);
  for (const InstallFile& file : files) out << "installed " << family << ": " << file.path << "\n";
  return 0;
}

int Uninstall(const SfntCommand& command, std::ostream& out, std::ostream& err) {
  const std::string& family = command.files[0];
  if (std::string problem = fonts::FamilyNameProblem(family); !problem.empty())
    return ConvertFailure(err)(family, problem);
  std::vector<std::string> notes;
  const std::string error = UninstallFonts(family, notes);
  for (const std::string& note : notes) out << note << "\n";
  if (!error.empty()) {
    err << "kfconvert: " << error << "\n";
    return kFailureStatus;
  }
  return 0;
}

}  // namespace

bool WantsSfnt(const std::vector<std::string>& args) {
  std::string last;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--install" || arg == "--uninstall") return true;
    if (arg == "--to" && i + 1 < args.size() && (args[i + 1] == "otb" || args[i + 1] == "ttf"))
      return true;
    if (arg.empty() || arg[0] != '-') last = arg;
  }
  return KindForName(last).has_value();
}

int RunSfnt(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<SfntCommand> command = ParseSfntCommand(args, err);
  if (!command) return kUsageStatus;
  switch (command->action) {
    case Action::kInstall:
      return Install(*command, out, err);
    case Action::kUninstall:
      return Uninstall(*command, out, err);
    case Action::kConvert:
      break;
  }
  return Convert(*command, err);
}

}  // namespace kf
