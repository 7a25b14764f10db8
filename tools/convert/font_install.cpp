// The fonts go where fontconfig looks by itself (the XDG data folder), and each change is
// followed by a rescan of the folder and its parent, whose cache lists the folder, so that a
// program started next finds the font without running fc-cache.
#include "tools/convert/font_install.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/dos/dos_file.h"
#include "platform/files/safe_save.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "kfont";
constexpr const char* kRuleName = "60-kfont-accept-bitmap-fonts.conf";
constexpr const char* kBitmapExtension = ".otb";

// An XDG base folder: the variable when it holds an absolute path, else HOME/`fallback`;
// empty when neither is there.
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/" + fallback;
}

constexpr const char* kNoHome = "neither XDG_DATA_HOME nor HOME names a folder to install into";

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using ConfigHandle = std::unique_ptr<FcConfig, ConfigDeleter>;

const FcChar8* Text(const std::string& text) {
  return reinterpret_cast<const FcChar8*>(text.c_str());
}

void Rescan(const std::string& folder, FcConfig* config) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  if (FcCache* cache = FcDirCacheRescan(Text(folder), config)) FcDirCacheUnload(cache);
}

// Rewrites the caches of our folder and its parent, then lets fontconfig bring every other
// stale cache of the user's configuration up to date.
std::string RefreshFontCache() {
  const std::string folder = UserFontFolder();
  ConfigHandle config(FcInitLoadConfig());
  if (!config) return "fontconfig cannot read its configuration";
  Rescan(folder, config.get());
  Rescan(fs::path(folder).parent_path().string(), config.get());
  if (!FcConfigBuildFonts(config.get())) return "fontconfig cannot bring its font cache up to date";
  return {};
}

// Whether a configuration loaded now, as any program starting now would, lists `path`.
bool FontconfigLists(const std::string& path) {
  ConfigHandle config(FcInitLoadConfigAndFonts());
  if (!config) return false;
  FcFontSet* set = FcConfigGetFonts(config.get(), FcSetSystem);
  if (set == nullptr) return false;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
        path == reinterpret_cast<const char*>(file))
      return true;
  }
  return false;
}

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else
      escaped += c;
  }
  return escaped;
}

// The bitmap-only fonts of our folder.
std::vector<std::string> BitmapFontsIn(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == kBitmapExtension) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The system's rule is a pattern (not scalable), which a file-name glob does not outweigh, so
// each of our bitmap fonts is accepted by its file.
std::vector<std::uint8_t> BitmapRule(const std::vector<std::string>& paths) {
  std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      // No double hyphen in an XML comment, so no option names.
      "<!-- Written by kfconvert for the bitmap fonts it installed, which the system's rules\n"
      "     turn away; it rewrites this file with each of them and removes it with the last. -->\n"
      "<fontconfig>\n"
      "  <selectfont>\n"
      "    <acceptfont>\n";
  for (const std::string& path : paths)
    text += "      <pattern><patelt name=\"file\"><string>" + XmlEscaped(path) +
            "</string></patelt></pattern>\n";
  text +=
      "    </acceptfont>\n"
      "  </selectfont>\n"
      "</fontconfig>\n";
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string MakeFolders(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "cannot make the folder " + folder + ": " + error.message();
  return {};
}

std::string Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string reason;
  if (SaveFileSafely(path, bytes, reason) != kDosOk) return path + ": " + reason;
  return {};
}

// Where the system rejects bitmap-only fonts, a rule of the user's own accepts ours.
std::string AcceptBitmapFonts(const std::vector<InstallFile>& files,
                              std::vector<std::string>& notes) {
  std::string rejected;
  for (const InstallFile& file : files)
    if (file.bitmapOnly && !FontconfigLists(file.path)) rejected = file.path;
  if (rejected.empty()) return {};
  const std::string rule = BitmapRulePath();
  if (std::string error = MakeFolders(fs::path(rule).parent_path().string()); !error.empty())
    return error;
  if (std::string error = Save(rule, BitmapRule(BitmapFontsIn(UserFontFolder()))); !error.empty())
    return error;
  notes.push_back("the system turns bitmap-only fonts away; " + rule + " takes ours");
  if (!FontconfigLists(rejected)) notes.push_back("fontconfig still does not list " + rejected);
  return {};
}

}  // namespace

std::string UserFontFolder() {
  const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share");
  return data.empty() ? data : data + "/fonts/" + kFolderName;
}

std::string BitmapRulePath() {
  const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
  return config.empty() ? config : config + "/fontconfig/conf.d/" + kRuleName;
}

std::string InstalledFontPath(const std::string& family, const char* extension) {
  std::string name;
  for (std::size_t i = 0; i < family.size(); ++i) {
    const char c = family[i];
    if (c == '/' || c == '%' || (i == 0 && c == '.')) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      name += escaped;
    } else {
      name += c;
    }
  }
  return UserFontFolder() + "/" + name + extension;
}

std::string InstallFonts(const std::vector<InstallFile>& files,
                         const std::vector<std::string>& stale, std::vector<std::string>& notes) {
  if (UserFontFolder().empty() || BitmapRulePath().empty()) return kNoHome;
  if (std::string error = MakeFolders(UserFontFolder()); !error.empty()) return error;
  for (const InstallFile& file : files)
    if (std::string error = Save(file.path, file.bytes); !error.empty()) return error;
  for (const std::string& path : stale) {
    std::error_code ignored;
    if (fs::remove(path, ignored)) notes.push_back("removed the older " + path);
  }
  if (std::string error = RefreshFontCache(); !error.empty()) return error;
  return AcceptBitmapFonts(files, notes);
}

std::string UninstallFonts(const std::string& family, std::vector<std::string>& notes) {
  const std::string folder = UserFontFolder();
  if (folder.empty() || BitmapRulePath().empty()) return kNoHome;
  bool removed = false;
  for (const char* extension : {".ttf", kBitmapExtension}) {
    const std::string path = InstalledFontPath(family, extension);
    std::error_code error;
    if (fs::remove(path, error)) {
      removed = true;
      notes.push_back("removed " + path);
    } else if (error) {
      return "cannot remove " + path + ": " + error.message();
    }
  }
  if (!removed) return "no font of the family \"" + family + "\" is installed in " + folder;
  std::error_code ignored;
  const std::vector<std::string> left = BitmapFontsIn(folder);
  if (left.empty() && fs::remove(BitmapRulePath(), ignored))
    notes.push_back("removed " + BitmapRulePath());
  else if (!left.empty() && fs::exists(BitmapRulePath(), ignored))
    if (std::string error = Save(BitmapRulePath(), BitmapRule(left)); !error.empty()) return error;
  if (fs::is_empty(folder, ignored)) fs::remove(folder, ignored);
  return RefreshFontCache();
}

}  // namespace kf
