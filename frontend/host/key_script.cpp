#include "frontend/host/key_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "frontend/terminal/bios_keys.h"

namespace kf {
namespace {

constexpr std::string_view kKeyNames =
    "Up Down Left Right PgUp PgDn Home End Ins Del Esc Enter Tab Backspace Space F1..F10 "
    "Alt-A..Alt-Z Ctrl-C Ctrl-R Shift-Up Shift-Down Shift-Left Shift-Right; the mouse: "
    "LeftPress:COL,ROW and LeftDrag, LeftRelease, LeftClick, the same with Right, WheelUp, "
    "WheelDown";
constexpr std::uint8_t kCtrlR = 18;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool EndsToken(char c) { return IsBlank(c) || c == '\n'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A screen column or row, or a function key's number: 1 to 9999.
bool CellNumber(std::string_view digits, int& value) {
  constexpr std::size_t kMaxDigits = 4;
  if (digits.empty() || digits.size() > kMaxDigits) return false;
  value = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
  }
  return value >= 1;
}

// <LeftPress:COL,ROW> and its kin: mouse reports at a screen cell (1-based); a Click is a
// press and a release at the same cell.
bool MouseToken(std::string_view name, std::vector<KeyEvent>& events) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view what = name.substr(0, colon);
  const std::string_view place = name.substr(colon + 1);
  const std::size_t comma = place.find(',');
  int col = 0, row = 0;
  if (comma == std::string_view::npos || !CellNumber(place.substr(0, comma), col) ||
      !CellNumber(place.substr(comma + 1), row))
    return false;
  struct Named {
    std::string_view name;
    PointerAction first, second;
    PointerButton button;
  };
  using A = PointerAction;
  using B = PointerButton;
  static const Named kMouse[] = {
      {"LeftPress", A::kPress, A::kNone, B::kLeft},
      {"LeftDrag", A::kDrag, A::kNone, B::kLeft},
      {"LeftRelease", A::kRelease, A::kNone, B::kLeft},
      {"LeftClick", A::kPress, A::kRelease, B::kLeft},
      {"RightPress", A::kPress, A::kNone, B::kRight},
      {"RightDrag", A::kDrag, A::kNone, B::kRight},
      {"RightRelease", A::kRelease, A::kNone, B::kRight},
      {"RightClick", A::kPress, A::kRelease, B::kRight},
      {"WheelUp", A::kWheelUp, A::kNone, B::kNone},
      {"WheelDown", A::kWheelDown, A::kNone, B::kNone},
  };
  for (const Named& named : kMouse) {
    if (!EqualsIgnoringCase(what, named.name)) continue;
    events.push_back(KeyEvent::Pointer(named.first, named.button, col, row));
    if (named.second != A::kNone)
      events.push_back(KeyEvent::Pointer(named.second, named.button, col, row));
    return true;
  }
  return false;
}

class ScriptParser {
 public:
  ScriptParser(std::string_view text, std::vector<KeyEvent>& keys) : text_(text), keys_(keys) {}

  bool Parse(std::string& error) {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
      } else if (IsBlank(c)) {
        ++at_;
      } else if (!(c == '"' ? QuotedText() : Word())) {
        error = "line " + std::to_string(line_) + ": " + problem_;
        return false;
      }
    }
    return true;
  }

 private:
  bool QuotedText() {
    const std::size_t start = at_;
    const std::size_t close = text_.find_first_of("\"\n", start + 1);
    if (close == std::string_view::npos || text_[close] != '"') {
      const std::size_t end = close == std::string_view::npos ? text_.size() : close;
      problem_ = "the quoted text " + std::string(text_.substr(start, end - start)) +
                 " has no closing quote";
      return false;
    }
    at_ = close + 1;
    const std::string_view token = text_.substr(start, at_ - start);
    if (at_ < text_.size() && !EndsToken(text_[at_])) {
      problem_ = "a blank must follow the closing quote of " + std::string(token);
      return false;
    }
    return Type(token.substr(1, token.size() - 2), token);
  }

  bool Word() {
    const std::size_t start = at_;
    while (at_ < text_.size() && !EndsToken(text_[at_])) ++at_;
    const std::string_view token = text_.substr(start, at_ - start);
    if (token[0] != '<') return Type(token, token);
    if (token.size() < 3 || token.back() != '>') {
      problem_ = "the key name " + std::string(token) + " must be written <Name> (" +
                 std::string(kKeyNames) + ")";
      return false;
    }
    const std::string_view name = token.substr(1, token.size() - 2);
    if (MouseToken(name, keys_)) return true;
    const std::optional<KeyEvent> key = NamedKey(name);
    if (!key) {
      problem_ =
          "unknown key " + std::string(token) + " (the names are " + std::string(kKeyNames) + ")";
      return false;
    }
    keys_.push_back(*key);
    return true;
  }

  // Each character, UTF-8 in the file, as a terminal types it: plain ASCII as its key, any
  // other character with its code page 437 code, or with none where that code page lacks it.
  bool Type(std::string_view characters, std::string_view token) {
    constexpr char32_t kFirstPrintable = 0x20, kDelete = 0x7F, kFirstNonAscii = 0x80,
                       kAfterControls = 0xA0;
    while (!characters.empty()) {
      const Utf8Char decoded = DecodeUtf8(characters);
      const bool control = !decoded.codePoint || *decoded.codePoint < kFirstPrintable ||
                           (*decoded.codePoint >= kDelete && *decoded.codePoint < kAfterControls);
      if (decoded.length == 0 || control) {
        problem_ =
            "the token " + std::string(token) + " holds a character no key types; use a <Name> key";
        return false;
      }
      const char32_t point = *decoded.codePoint;
      if (point < kFirstNonAscii) {
        keys_.push_back(CharKey(static_cast<std::uint8_t>(point)));
      } else {
        keys_.push_back(TypedKey(point));
      }
      characters.remove_prefix(decoded.length);
    }
    return true;
  }

  std::string_view text_;
  std::vector<KeyEvent>& keys_;
  std::size_t at_ = 0;
  int line_ = 1;
  std::string problem_;
};

}  // namespace

std::optional<KeyEvent> NamedKey(std::string_view name) {
  struct Named {
    std::string_view name;
    KeyEvent event;
  };
  static const Named kNamed[] = {
      {"Up", KeyEvent::Extended(kScanUp)},
      {"Down", KeyEvent::Extended(kScanDown)},
      {"Left", KeyEvent::Extended(kScanLeft)},
      {"Right", KeyEvent::Extended(kScanRight)},
      {"PgUp", KeyEvent::Extended(kScanPgUp)},
      {"PgDn", KeyEvent::Extended(kScanPgDn)},
      {"Home", KeyEvent::Extended(kScanHome)},
      {"End", KeyEvent::Extended(kScanEnd)},
      {"Ins", KeyEvent::Extended(kScanIns)},
      {"Del", KeyEvent::Extended(kScanDel)},
      {"Esc", CharKey(kCharEscape)},
      {"Enter", CharKey(kCharEnter)},
      {"Tab", CharKey(kCharTab)},
      {"Backspace", CharKey(kCharBackspace)},
      {"Space", CharKey(kCharSpace)},
      {"Ctrl-C", KeyEvent::Break()},
      {"Ctrl-R", CharKey(kCtrlR)},
      {"Shift-Up", KeyEvent::ShiftExtended(kScanUp)},
      {"Shift-Down", KeyEvent::ShiftExtended(kScanDown)},
      {"Shift-Left", KeyEvent::ShiftExtended(kScanLeft)},
      {"Shift-Right", KeyEvent::ShiftExtended(kScanRight)},
  };
  for (const Named& named : kNamed)
    if (EqualsIgnoringCase(name, named.name)) return named.event;
  if (name.size() == 5 && EqualsIgnoringCase(name.substr(0, 4), "Alt-")) {
    const char letter = name[4];
    if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) return AltKey(letter);
  }
  if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
    int number = 0;
    if (CellNumber(name.substr(1), number) && number <= 10 && name[1] != '0')
      return FunctionKey(number);
  }
  return std::nullopt;
}

bool ParseKeyScript(std::string_view text, std::vector<KeyEvent>& keys, std::string& error) {
  keys.clear();
  return ScriptParser(text, keys).Parse(error);
}

bool LoadKeyScript(const std::string& path, std::vector<KeyEvent>& keys, std::string& error) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  bool read = file != nullptr;
  if (read) {
    // One byte past the limit tells a file that is too long from one that just fits.
    text.resize(kMaxKeyScriptBytes + 1);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    read = !std::ferror(file);
    std::fclose(file);
  }
  if (!read) {
    error = "cannot read the KF_KEYS file " + path + ": " + std::strerror(errno);
    return false;
  }
  if (text.size() > kMaxKeyScriptBytes) {
    error = "the KF_KEYS file " + path + " is longer than " +
            std::to_string(kMaxKeyScriptBytes / 1024 / 1024) +
            " MiB; no key script is that long (is it the right file?)";
    return false;
  }
  if (!ParseKeyScript(text, keys, error)) {
    error = "KF_KEYS file " + path + ", " + error;
    return false;
  }
  return true;
}

}  // namespace kf
