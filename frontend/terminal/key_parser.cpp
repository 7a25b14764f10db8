#include "frontend/terminal/key_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>

#include "frontend/terminal/bios_keys.h"

namespace kf {
namespace {

constexpr char kEsc = '\x1b', kBell = '\x07';
constexpr std::uint8_t kCtrlC = 3, kLineFeed = 10, kDelete = 127;
// A sequence longer than this without its final byte is noise, not a key.
constexpr std::size_t kMaxSequenceBytes = 64;
// A control string (the answers of XTVERSION and kitty's graphics) longer than this without its
// end is noise.
constexpr std::size_t kMaxStringBytes = 1024;
constexpr int kMaxMouseSteps = 255;
constexpr int kSgrMouseMotion = 32, kSgrMouseWheel = 64, kMouseButtonBits = 3;
constexpr int kButtonLeft = 0, kButtonMiddle = 1, kButtonRight = 2, kButtonNone = 3;
constexpr int kShiftModifierBit = 1;  // xterm's modifier parameter is 1 + these bits
constexpr int kLegacyMouseOffset = 32;
constexpr int kSixelAttribute = 4;  // in the primary device attributes
constexpr int kCellSizeReply = 6;   // ESC [ 6 ; height ; width t, the answer to ESC [ 16 t
constexpr int kMetaSendsEscapeMode = 1036;
constexpr std::string_view kKittyQueryId = "i=31";  // the id the kitty graphics query names
constexpr std::string_view kKittyOk = "OK";
constexpr std::string_view kVersionReplyStart = ">|";  // DCS > | text ST
constexpr char kStringTerminatorEnd = '\\';            // ST is ESC backslash

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

ModeReport ModeReportOf(int value) {
  switch (value) {
    case 0:
      return ModeReport::kNotRecognized;
    case 1:
      return ModeReport::kSet;
    case 2:
      return ModeReport::kReset;
    case 3:
      return ModeReport::kAlwaysSet;
    case 4:
      return ModeReport::kAlwaysReset;
    default:
      return ModeReport::kNotAnswered;
  }
}

// Whether kitty's "key=value,key=value" control data has `item`.
bool HasControlItem(std::string_view control, std::string_view item) {
  for (;;) {
    const std::size_t comma = control.find(',');
    if (control.substr(0, comma) == item) return true;
    if (comma == std::string_view::npos) return false;
    control.remove_prefix(comma + 1);
  }
}

// The numbers of "1;5" style parameters; a missing one is `fallback`.
std::vector<int> Numbers(std::string_view params, int fallback) {
  std::vector<int> numbers;
  for (;;) {
    const std::size_t semi = params.find(';');
    const std::string_view part = params.substr(0, semi);
    int value = fallback;
    if (!part.empty()) {
      const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
      if (error != std::errc() || end != part.data() + part.size()) value = -1;
    }
    numbers.push_back(value);
    if (semi == std::string_view::npos) return numbers;
    params.remove_prefix(semi + 1);
  }
}

std::optional<KeyEvent> CursorKey(char final) {
  switch (final) {
    case 'A':
      return KeyEvent::Extended(kScanUp);
    case 'B':
      return KeyEvent::Extended(kScanDown);
    case 'C':
      return KeyEvent::Extended(kScanRight);
    case 'D':
      return KeyEvent::Extended(kScanLeft);
    case 'H':
      return KeyEvent::Extended(kScanHome);
    case 'F':
      return KeyEvent::Extended(kScanEnd);
    case 'P':
      return FunctionKey(1);
    case 'Q':
      return FunctionKey(2);
    case 'R':
      return FunctionKey(3);
    case 'S':
      return FunctionKey(4);
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ (VT220, xterm, the Linux console, rxvt, tmux, screen).
std::optional<KeyEvent> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return KeyEvent::Extended(kScanHome);
    case 2:
      return KeyEvent::Extended(kScanIns);
    case 3:
      return KeyEvent::Extended(kScanDel);
    case 4:
    case 8:
      return KeyEvent::Extended(kScanEnd);
    case 5:
      return KeyEvent::Extended(kScanPgUp);
    case 6:
      return KeyEvent::Extended(kScanPgDn);
    default:
      break;
  }
  // F1-F12; the VT220 left 16 and 22 out.
  static constexpr int kFunctionKeyNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  const auto* found =
      std::find(std::begin(kFunctionKeyNumbers), std::end(kFunctionKeyNumbers), number);
  if (found == std::end(kFunctionKeyNumbers)) return std::nullopt;
  return FunctionKey(static_cast<int>(found - std::begin(kFunctionKeyNumbers)) + 1);
}

// ESC O x: cursor keys in application mode, F1-F4, and the keypad in application mode.
std::optional<KeyEvent> Ss3Key(char key) {
  if (auto cursor = CursorKey(key)) return cursor;
  if (key == 'M') return CharKey(kCharEnter);
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (key >= 'j' && key <= 'y') return CharKey(static_cast<std::uint8_t>(kKeypad[key - 'j']));
  return std::nullopt;
}

}  // namespace

void KeyParser::AddKeyString(std::string_view bytes, KeyEvent event) {
  if (bytes.size() < 2 || bytes[0] != kEsc) return;
  keyStrings_.emplace_back(std::string(bytes), event);
}

void KeyParser::Feed(std::string_view bytes, Millis now) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  lastByteAt_ = now;
  holdingReply_ = false;
}

void KeyParser::ExpectReplies(Millis sentAt, Millis windowMs) {
  repliesOwed_ = true;
  windowEnd_ = sentAt + windowMs;
  holdingReply_ = false;
}

// When the bytes held are settled for what they are if nothing more comes.
Millis KeyParser::SettleAt() const {
  const Millis afterLastByte = lastByteAt_ + escapeWaitMs_;
  return repliesOwed_ ? std::max(afterLastByte, windowEnd_) : afterLastByte;
}

bool KeyParser::TakeSuspendRequest() {
  const bool requested = suspendRequested_;
  suspendRequested_ = false;
  return requested;
}

std::optional<KeyEvent> KeyParser::Next(Millis now) {
  const bool timedOut = now >= SettleAt();
  holdingReply_ = false;
  while (events_.empty() && !pending_.empty())
    if (DecodeHead(timedOut) == Outcome::kIncomplete) {
      holdingReply_ = timedOut;  // only a reply still owed is held past its time
      break;
    }
  if (events_.empty()) return std::nullopt;
  const KeyEvent event = events_.front();
  events_.pop_front();
  return event;
}

Millis KeyParser::WaitMs(Millis now) const {
  if (pending_.empty() || holdingReply_) return -1;
  return std::max<Millis>(0, SettleAt() - now);
}

void KeyParser::Clear() {
  pending_.clear();
  events_.clear();
  holdingReply_ = false;
}

// Bytes that may still grow into a whole sequence: wait for them while their time lasts, and
// for as long as it takes when they may be a reply still owed; else they are noise.
KeyParser::Outcome KeyParser::NeedMore(bool timedOut, bool maybeReply) {
  if (!timedOut || (maybeReply && repliesOwed_)) return Outcome::kIncomplete;
  Drop(pending_.size());
  return Outcome::kDone;
}

void KeyParser::Emit(KeyEvent event, std::size_t consumed) {
  events_.push_back(event);
  Drop(consumed);
}

KeyParser::Outcome KeyParser::DecodeHead(bool timedOut) {
  const auto byte = static_cast<std::uint8_t>(pending_[0]);
  if (byte == kEsc) return DecodeEscape(timedOut);
  if (byte >= 0x80) return DecodeUtf8Char(timedOut);
  if (suspendByte_ && byte == *suspendByte_) {
    suspendRequested_ = true;
    Drop(1);
  } else if (byte == kCtrlC)
    Emit(KeyEvent::Break(), 1);
  else if (byte == kLineFeed)
    Emit(CharKey(kCharEnter), 1);
  else if (byte == kDelete)
    Emit(CharKey(kCharBackspace), 1);
  else
    Emit(CharKey(byte), 1);
  return Outcome::kDone;
}

KeyParser::Outcome KeyParser::DecodeEscape(bool timedOut) {
  bool matched = false;
  const Outcome fromTable = DecodeKeyString(timedOut, matched);
  if (matched || fromTable == Outcome::kIncomplete) return fromTable;
  if (pending_.size() == 1) {
    if (!timedOut) return Outcome::kIncomplete;
    Emit(CharKey(kCharEscape), 1);
    return Outcome::kDone;
  }
  const char second = pending_[1];
  if (second == '[') return DecodeCsi(timedOut);
  if (second == 'O') return DecodeSs3(timedOut);
  if (second == '_') return DecodeString(timedOut, 2);  // APC, kitty's answers: never a key
  // DCS, XTVERSION's answer, while one is owed; else ESC P is Alt-P.
  if (second == 'P' && repliesOwed_) {
    if (pending_.size() == 2 && !timedOut) return Outcome::kIncomplete;
    if (pending_.size() > 2 && pending_[2] == kVersionReplyStart[0])
      return DecodeString(timedOut, 2);
  }
  if (auto alt = AltKey(second)) {
    Emit(*alt, 2);
    return Outcome::kDone;
  }
  // Escape, then whatever follows as keys of their own.
  Emit(CharKey(kCharEscape), 1);
  return Outcome::kDone;
}

// The terminal's own key strings, longest match first; a string that may still grow into a
// longer one waits for more bytes.
KeyParser::Outcome KeyParser::DecodeKeyString(bool timedOut, bool& matched) {
  const std::pair<std::string, KeyEvent>* best = nullptr;
  bool longerPossible = false;
  for (const auto& entry : keyStrings_) {
    const std::string& bytes = entry.first;
    if (pending_.starts_with(bytes)) {
      if (best == nullptr || bytes.size() > best->first.size()) best = &entry;
    } else if (bytes.starts_with(pending_)) {
      longerPossible = true;
    }
  }
  if (longerPossible && !timedOut) return Outcome::kIncomplete;
  if (best == nullptr) return Outcome::kDone;
  matched = true;
  Emit(best->second, best->first.size());
  return Outcome::kDone;
}

KeyParser::Outcome KeyParser::DecodeCsi(bool timedOut) {
  const std::string_view bytes = pending_;
  if (bytes.size() < 3) return NeedMore(timedOut, true);
  if (bytes[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
    if (bytes.size() < 4) return NeedMore(timedOut, false);
    if (bytes[3] >= 'A' && bytes[3] <= 'E')
      Emit(FunctionKey(bytes[3] - 'A' + 1), 4);
    else
      Drop(4);
    return Outcome::kDone;
  }
  if (bytes[2] == 'M') return DecodeLegacyMouse(timedOut);
  std::size_t at = 2;
  while (at < bytes.size() && IsParameterByte(bytes[at])) ++at;
  while (at < bytes.size() && IsIntermediateByte(bytes[at])) ++at;
  if (at >= bytes.size()) {
    if (bytes.size() <= kMaxSequenceBytes) return NeedMore(timedOut, true);
    Drop(bytes.size());
    return Outcome::kDone;
  }
  if (!IsFinalByte(bytes[at])) {
    Drop(at);  // malformed: drop it and go on from the stray byte
    return Outcome::kDone;
  }
  const std::string params(bytes.substr(2, at - 2));
  const char final = bytes[at];
  Drop(at + 1);
  MapCsi(params, final);
  return Outcome::kDone;
}

// The replies to the front end's queries in CSI form: primary device attributes, the cell
// size and the mode report. Anything else that is no key is dropped by the caller.
bool KeyParser::MapReply(std::string_view params, char final) {
  if (final == 'c' && params.starts_with('?')) {
    const std::vector<int> numbers = Numbers(params.substr(1), -1);
    answers_.deviceAttributes = true;
    repliesOwed_ = false;  // the last answer: every other one has come or is not coming
    // The first number is the terminal's class; the features follow it.
    answers_.sixel =
        std::find(numbers.begin() + 1, numbers.end(), kSixelAttribute) != numbers.end();
    return true;
  }
  if (final == 't') {
    const std::vector<int> numbers = Numbers(params, -1);
    if (numbers.size() == 3 && numbers[0] == kCellSizeReply && numbers[1] >= 1 &&
        numbers[1] <= kMaxCellHeight && numbers[2] >= 1 && numbers[2] <= kMaxCellWidth) {
      answers_.cellHeight = numbers[1];
      answers_.cellWidth = numbers[2];
    }
    return true;
  }
  // ESC [ ? mode ; state $ y
  if (final == 'y' && params.starts_with('?') && params.ends_with('$')) {
    const std::vector<int> numbers = Numbers(params.substr(1, params.size() - 2), -1);
    if (numbers.size() == 2 && numbers[0] == kMetaSendsEscapeMode)
      answers_.metaSendsEscape = ModeReportOf(numbers[1]);
    return true;
  }
  return false;
}

// A control string from its introducer (ESC and one byte) to ST (ESC \\) or BEL; an Escape
// of anything else cuts it off, and what follows it is decoded afresh.
KeyParser::Outcome KeyParser::DecodeString(bool timedOut, std::size_t bodyStart) {
  for (std::size_t at = bodyStart; at < pending_.size(); ++at) {
    const char c = pending_[at];
    if (c == kBell || (c == kEsc && at + 1 < pending_.size())) {
      const bool terminated = c == kBell || pending_[at + 1] == kStringTerminatorEnd;
      if (terminated)
        MapString(pending_[1], std::string_view(pending_).substr(bodyStart, at - bodyStart));
      Drop(terminated ? at + (c == kBell ? 1 : 2) : at);
      return Outcome::kDone;
    }
  }
  if (pending_.size() > kMaxStringBytes) {
    Drop(pending_.size());
    return Outcome::kDone;
  }
  return NeedMore(timedOut, true);
}

// kitty's answer to its graphics query: G, the control data, ';', the message. XTVERSION's:
// > | the terminal's name and version.
void KeyParser::MapString(char introducer, std::string_view body) {
  if (introducer == '_' && body.starts_with('G')) {
    const std::size_t semi = body.find(';');
    if (semi == std::string_view::npos) return;
    if (HasControlItem(body.substr(1, semi - 1), kKittyQueryId))
      answers_.kittyGraphics = body.substr(semi + 1) == kKittyOk;
    return;
  }
  if (introducer == 'P' && body.starts_with(kVersionReplyStart)) {
    body.remove_prefix(kVersionReplyStart.size());
    answers_.version.clear();
    for (char c : body.substr(0, kMaxVersionText))
      if (IsPrintableAscii(c)) answers_.version += c;
  }
}

void KeyParser::MapCsi(std::string_view params, char final) {
  if (MapReply(params, final)) return;
  if (!params.empty() && params[0] == '<') {
    if (final == 'M' || final == 'm') MapSgrMouse(params.substr(1), final);
    return;
  }
  if (!params.empty() && !(params[0] >= '0' && params[0] <= '9') && params[0] != ';')
    return;  // replies
  const std::vector<int> numbers = Numbers(params, 1);
  std::optional<KeyEvent> event;
  if (final == '~')
    event = TildeKey(numbers[0]);
  else if (final == 'Z')
    event = KeyEvent::Extended(kScanShiftTab);
  else if (numbers[0] == 1)
    event = CursorKey(final);  // modifiers (1;5A) give the plain key, Shift noted beside it
  if (event && numbers.size() >= 2 && numbers[1] > 1)
    event->shift = ((numbers[1] - 1) & kShiftModifierBit) != 0;
  if (event) events_.push_back(*event);
}

KeyParser::Outcome KeyParser::DecodeSs3(bool timedOut) {
  if (pending_.size() < 3) {
    if (!timedOut) return Outcome::kIncomplete;
    Drop(pending_.size());
    return Outcome::kDone;
  }
  const std::optional<KeyEvent> event = Ss3Key(pending_[2]);
  if (event)
    Emit(*event, 3);
  else
    Drop(3);
  return Outcome::kDone;
}

// ESC [ M b x y with each value + 32, for terminals without the SGR form.
KeyParser::Outcome KeyParser::DecodeLegacyMouse(bool timedOut) {
  constexpr std::size_t kLength = 6;
  if (pending_.size() < kLength) return NeedMore(timedOut, false);
  const int code = static_cast<std::uint8_t>(pending_[3]) - kLegacyMouseOffset;
  const int col = static_cast<std::uint8_t>(pending_[4]) - kLegacyMouseOffset;
  const int row = static_cast<std::uint8_t>(pending_[5]) - kLegacyMouseOffset;
  Drop(kLength);
  if (code < 0 || col < 1 || row < 1) return Outcome::kDone;
  if (pointerReports_) {
    EmitPointer(code, col, row,
                !(code & kSgrMouseMotion) && (code & kMouseButtonBits) == kButtonNone);
    return Outcome::kDone;
  }
  if (code & kSgrMouseWheel) return Outcome::kDone;
  const bool motion = code & kSgrMouseMotion;
  const int button = code & kMouseButtonBits;
  MouseReport(button, col, row, motion, !motion && button == kButtonNone);
  return Outcome::kDone;
}

// ESC [ < b ; x ; y M (press or motion) or m (release).
void KeyParser::MapSgrMouse(std::string_view params, char final) {
  const std::vector<int> numbers = Numbers(params, -1);
  if (numbers.size() != 3) return;
  const int code = numbers[0], col = numbers[1], row = numbers[2];
  if (code < 0 || col < 1 || row < 1) return;
  if (pointerReports_) return EmitPointer(code, col, row, final == 'm');
  if (code & kSgrMouseWheel) return;
  MouseReport(code & kMouseButtonBits, col, row, code & kSgrMouseMotion, final == 'm');
}

// Moves by cells become one code per cell, vertical first; a press of the left or right
// button becomes its code. The first report only tells where the mouse is.
void KeyParser::MouseReport(int button, int col, int row, bool motion, bool release) {
  if (mouseCol_ > 0) {
    const int dy = std::clamp(row - mouseRow_, -kMaxMouseSteps, kMaxMouseSteps);
    const int dx = std::clamp(col - mouseCol_, -kMaxMouseSteps, kMaxMouseSteps);
    for (int i = 0; i < std::abs(dy); ++i)
      events_.push_back(KeyEvent::Mouse(dy < 0 ? kMouseUp : kMouseDown));
    for (int i = 0; i < std::abs(dx); ++i)
      events_.push_back(KeyEvent::Mouse(dx < 0 ? kMouseLeft : kMouseRight));
  }
  mouseCol_ = col;
  mouseRow_ = row;
  if (motion || release) return;
  if (button == kButtonLeft)
    events_.push_back(KeyEvent::Mouse(kMouseLeftButton));
  else if (button == kButtonRight)
    events_.push_back(KeyEvent::Mouse(kMouseRightButton));
}

// The report as it stands: a press, a move with a button held, a release, or a wheel step.
// Moves with no button held say nothing to a program that draws.
void KeyParser::EmitPointer(int code, int col, int row, bool release) {
  const int buttonBits = code & kMouseButtonBits;
  if (code & kSgrMouseWheel) {
    if (buttonBits > 1 || (code & kSgrMouseMotion)) return;
    events_.push_back(
        KeyEvent::Pointer(buttonBits == 0 ? PointerAction::kWheelUp : PointerAction::kWheelDown,
                          PointerButton::kNone, col, row));
    return;
  }
  PointerButton button = PointerButton::kNone;
  if (buttonBits == kButtonLeft) button = PointerButton::kLeft;
  if (buttonBits == kButtonMiddle) button = PointerButton::kMiddle;
  if (buttonBits == kButtonRight) button = PointerButton::kRight;
  PointerAction action = PointerAction::kPress;
  if (release)
    action = PointerAction::kRelease;
  else if (code & kSgrMouseMotion)
    action = PointerAction::kDrag;
  if (action != PointerAction::kRelease && button == PointerButton::kNone) return;
  events_.push_back(KeyEvent::Pointer(action, button, col, row));
}

KeyParser::Outcome KeyParser::DecodeUtf8Char(bool timedOut) {
  const Utf8Char decoded = DecodeUtf8(pending_);
  if (decoded.length == 0) {
    if (!timedOut) return Outcome::kIncomplete;
    Drop(pending_.size());
    return Outcome::kDone;
  }
  if (!decoded.codePoint) {
    Drop(decoded.length);
    return Outcome::kDone;
  }
  Emit(TypedKey(*decoded.codePoint), decoded.length);
  return Outcome::kDone;
}

}  // namespace kf
