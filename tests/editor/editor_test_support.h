// Helpers for the editor's tests: keys as a short script, screen rows as text, a private
// temporary directory for font files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "frontend/host/key_script.h"
#include "platform/common/cp437.h"
#include "platform/machine/scripted_machine.h"
#include "tests/support/temp_dir.h"

namespace kf::test {

// Characters are typed as they stand; <Name> is a named key, as in a KF_KEYS script.
inline void Keys(ScriptedMachine& sm, std::string_view script) {
  for (std::size_t at = 0; at < script.size(); ++at) {
    if (script[at] == '<') {
      const std::size_t end = script.find('>', at);
      const std::optional<KeyEvent> key = NamedKey(script.substr(at + 1, end - at - 1));
      ASSERT_TRUE(key) << "unknown key in " << script;
      sm.PressEvent(*key);
      at = end;
    } else {
      sm.PressKey(static_cast<std::uint8_t>(script[at]));
    }
  }
}

// A row as its glyphs in UTF-8, blanks at the end left off.
inline std::string Row(const ScriptedMachine& sm, int row) {
  std::string text = Cp437ToUtf8(sm.RowText(row));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A row's attributes as letters: t text 23, l label 28, y title 30, f frame 31 (also the
// preview's bright glyphs), k key names 112, ? anything else.
inline std::string AttrRow(const ScriptedMachine& sm, int row) {
  std::string letters;
  for (std::uint8_t attr : sm.RowAttributes(row)) {
    switch (attr) {
      case kAttrText:
        letters += 't';
        break;
      case kAttrLabel:
        letters += 'l';
        break;
      case kAttrTitle:
        letters += 'y';
        break;
      case kAttrFrame:
        letters += 'f';
        break;
      case kAttrKeyName:
        letters += 'k';
        break;
      default:
        letters += '?';
        break;
    }
  }
  return letters;
}

inline std::string Repeat(char c, int count) {
  return std::string(static_cast<std::size_t>(count), c);
}

// All cells, attributes and the cursor of the card's screen, for before-and-after comparisons.
struct ScreenShot {
  std::vector<std::string> rows;
  std::vector<std::vector<std::uint8_t>> attrs;
  int cursorRow, cursorCol;
  std::uint16_t cursorShape;
  bool operator==(const ScreenShot&) const = default;
};

inline ScreenShot TakeScreenShot(ScriptedMachine& sm) {
  ScreenShot shot;
  for (int row = 1; row <= sm.adapter().TextRows(); ++row) {
    shot.rows.push_back(sm.RowText(row));
    shot.attrs.push_back(sm.RowAttributes(row));
  }
  shot.cursorRow = sm.adapter().CursorRow();
  shot.cursorCol = sm.adapter().CursorCol();
  shot.cursorShape = sm.adapter().Bda16(kBdaCursorShape);
  return shot;
}

// A glyph pattern that differs from code to code, so a wrong glyph shows.
inline CharSet PatternSet(std::uint8_t seed = 0) {
  CharSet set{};
  for (std::size_t i = 0; i < set.size(); ++i)
    set[i] = static_cast<std::uint8_t>(i * 7 + i / 16 + seed);
  return set;
}

inline void WriteSet(const std::string& path, const CharSet& set) {
  WriteBytes(path, std::string(set.begin(), set.end()));
}

inline std::string SetBytes(const CharSet& set) { return std::string(set.begin(), set.end()); }

}  // namespace kf::test
