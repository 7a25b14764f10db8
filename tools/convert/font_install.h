// Fonts in the user's own font folder, and fontconfig told about them at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kf {

// $XDG_DATA_HOME/fonts/kfont (default ~/.local/share/fonts/kfont).
std::string UserFontFolder();
// $XDG_CONFIG_HOME/fontconfig/conf.d/ (default ~/.config/...): the rule that lets fontconfig
// take the bitmap-only fonts of our folder where the system turns bitmap fonts away.
std::string BitmapRulePath();
// The file a family's font is kept in: FOLDER/FAMILY.ttf or .otb, "/" and "%" %-escaped.
std::string InstalledFontPath(const std::string& family, const char* extension);

struct InstallFile {
  std::string path;
  std::vector<std::uint8_t> bytes;
  bool bitmapOnly = false;
};

// Writes `files` (each whole or not at all), removes `stale` files of the family, brings
// fontconfig's cache up to date, and accepts the bitmap-only ones where the system rejects
// them. Returns an empty text or why it failed; `notes` gets lines for the user.
std::string InstallFonts(const std::vector<InstallFile>& files,
                         const std::vector<std::string>& stale, std::vector<std::string>& notes);
// Removes `family`'s files, and the rule with the last bitmap-only font; an error text also
// when none was there.
std::string UninstallFonts(const std::string& family, std::vector<std::string>& notes);

}  // namespace kf
