// Shared by the tests that run a real program on a pseudo-terminal: the child's environment,
// and a font to preview.
#pragma once

#include <cstdlib>
#include <string>

namespace kf::test {

// In the forked child: its own card, an xterm, the C locale, keys from the terminal, and the
// pictures as `graphics` chooses (null: KF_GRAPHICS unset).
inline void SetPtyChildEnvironment(const std::string& adapterPath, const char* graphics) {
  setenv("KF_ADAPTER", adapterPath.c_str(), 1);
  setenv("TERM", "xterm", 1);
  setenv("LC_ALL", "C", 1);
  unsetenv("KF_KEYS");
  if (graphics != nullptr)
    setenv("KF_GRAPHICS", graphics, 1);
  else
    unsetenv("KF_GRAPHICS");
}

// A font whose every glyph differs from the ROM's, so the Preview's block 1 is a picture: a
// frame, and the code's bits inside.
inline std::string PreviewTestFont() {
  std::string font(4096, '\0');
  for (int code = 0; code < 256; ++code)
    for (int row = 0; row < 16; ++row)
      font[static_cast<std::size_t>(code * 16 + row)] =
          static_cast<char>(row == 0 || row == 15 ? 0xFF : (row == 7 ? code : 0x81));
  return font;
}

}  // namespace kf::test
