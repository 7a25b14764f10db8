#include "kits/fields/fields.h"

#include <algorithm>
#include <string_view>

#include "platform/common/cp437.h"
#include "platform/dos/dos.h"

namespace kf {

FieldSettings fieldSettings;
std::uint8_t lastFieldKey = 0;

namespace {

// Key codes of the window kit's key read.
constexpr std::uint8_t kKeyBackspace = 8;
constexpr std::uint8_t kKeyAltD = 160;
constexpr std::uint8_t kKeyHome = kExtendedKeyBase + kScanHome;
constexpr std::uint8_t kKeyLeft = kExtendedKeyBase + kScanLeft;
constexpr std::uint8_t kKeyRight = kExtendedKeyBase + kScanRight;
constexpr std::uint8_t kKeyEnd = kExtendedKeyBase + kScanEnd;
constexpr std::uint8_t kKeyIns = kExtendedKeyBase + kScanIns;
constexpr std::uint8_t kKeyDel = kExtendedKeyBase + kScanDel;

constexpr std::uint8_t kFirstTypable = 32;
constexpr std::uint8_t kLastTypable = 126;
constexpr std::uint8_t kDeleteCode = 127;
// Typed as the first key, these two never clear the text, even with clearOnFirstKey.
constexpr std::uint8_t kKeepTextNo = 'N';
constexpr std::uint8_t kKeepTextYes = 'Y';

constexpr int kLineColumns = 80;
constexpr int kLastFieldColumn = 79;
constexpr std::size_t kMaxPromptLength = 80;
constexpr int kFallbackColumn = 2;
constexpr int kFallbackRow = 2;

struct CursorShape {
  int start, end;
};
constexpr CursorShape kColourInsertCursor{4, 7};
constexpr CursorShape kColourOvertypeCursor{6, 7};
constexpr CursorShape kMonoInsertCursor{8, 13};
constexpr CursorShape kMonoOvertypeCursor{12, 13};

// Found once by InitFieldUnit, as the fast-write unit reported it.
bool monochromeDisplay = false;

enum class FieldKind { kText, kNumber };
enum class EndDrawing { kBlanks, kRightAligned };

// Where a field ended up after the layout corrections.
struct FieldPlace {
  int column, row, width;
};

struct LineEdit {
  FieldPlace place;
  FieldKind kind;
  std::string text;
  int cursor;  // 1 to min(length + 1, width)
  bool insertMode;
  bool firstKey;
};

std::uint8_t Attribute(std::uint8_t background, std::uint8_t foreground) {
  return static_cast<std::uint8_t>(background * 16 + foreground);
}

std::uint8_t FieldAttribute() {
  return Attribute(fieldSettings.fieldBackground, fieldSettings.fieldForeground);
}

void Beep(Win& win) {
  if (fieldSettings.beepOn) win.crt().Tone(kFieldBeepHz, kFieldBeepMs);
}

void SetModeCursor(Win& win, bool insertMode) {
  const CursorShape shape = monochromeDisplay
                                ? (insertMode ? kMonoInsertCursor : kMonoOvertypeCursor)
                                : (insertMode ? kColourInsertCursor : kColourOvertypeCursor);
  win.SetCursorShape(shape.start, shape.end);
}

// Puts the hardware cursor back where and as it was on every way out of a field, also when a
// Ctrl-Break ends the program in the middle of one.
class HardwareCursorKeeper {
 public:
  explicit HardwareCursorKeeper(Win& win) : win_(win), saved_(win.CursorQuery()) {}
  ~HardwareCursorKeeper() {
    win_.GotoXYAbs(saved_.col, saved_.row);
    win_.SetCursorShape(saved_.start, saved_.end);
  }
  HardwareCursorKeeper(const HardwareCursorKeeper&) = delete;
  HardwareCursorKeeper& operator=(const HardwareCursorKeeper&) = delete;

 private:
  Win& win_;
  CursorState saved_;
};

BoxChars FrameCharsFor(std::uint8_t style) {
  switch (style) {
    case kFrameDouble:
      return kBoxDouble;
    case kFrameDoubleAcross:
      return kBoxDoubleAcross;
    case kFrameDoubleSides:
      return kBoxDoubleSides;
    default:
      return kBoxSingle;
  }
}

// `left` is the frame's left side; the box encloses `inside` cells on `row`.
void DrawFrame(Win& win, std::uint8_t style, int left, int row, int inside) {
  const BoxChars chars = FrameCharsFor(style);
  const std::uint8_t attr = Attribute(fieldSettings.frameBackground, fieldSettings.frameForeground);
  const std::string across(static_cast<std::size_t>(inside), static_cast<char>(chars.across));
  const std::string top =
      static_cast<char>(chars.topLeft) + across + static_cast<char>(chars.topRight);
  const std::string bottom =
      static_cast<char>(chars.bottomLeft) + across + static_cast<char>(chars.bottomRight);
  const std::string side(1, static_cast<char>(chars.side));
  win.FastWrite(left, row - 1, attr, top);
  win.FastWrite(left, row, attr, side);
  win.FastWrite(left + inside + 1, row, attr, side);
  win.FastWrite(left, row + 1, attr, bottom);
}

// Corrects the place, writes the prompt (and the frame) and returns where the field begins.
FieldPlace LayOutField(Win& win, int column, int row, int width, std::string_view prompt,
                       std::uint8_t frameStyle) {
  const bool framed = frameStyle != kFrameNone;
  const int frameSides = framed ? 1 : 0;
  // The prompt and field must fit between column 1 and the last field column (the frame's
  // right side takes one more); a width out of that range is narrowed, then the prompt cut.
  const int room = kLastFieldColumn - frameSides;
  width = std::clamp(width, 1, room);
  prompt = prompt.substr(0, std::min(kMaxPromptLength, static_cast<std::size_t>(room - width)));
  const int promptLength = static_cast<int>(prompt.size());

  const int rows = win.crt().ScreenRows();
  if (row < 1 || row > rows) row = kFallbackRow;
  if (framed && rows >= 3) row = std::clamp(row, 2, rows - 1);
  if (column == 0) column = kFallbackColumn;
  if (column + promptLength + width + frameSides > kLineColumns)
    column = kLineColumns - promptLength - width - frameSides;

  if (framed) DrawFrame(win, frameStyle, column, row, promptLength + width);
  const int promptColumn = column + frameSides;
  if (!prompt.empty())
    win.FastWrite(promptColumn, row,
                  Attribute(fieldSettings.promptBackground, fieldSettings.promptForeground),
                  prompt);
  return {promptColumn + promptLength, row, width};
}

int Length(const LineEdit& edit) { return static_cast<int>(edit.text.size()); }

void PlaceCursor(Win& win, const LineEdit& edit) {
  win.GotoXYAbs(edit.place.column + edit.cursor - 1, edit.place.row);
}

void DrawWorking(Win& win, const LineEdit& edit) {
  std::string cells = edit.text;
  cells.resize(static_cast<std::size_t>(edit.place.width),
               static_cast<char>(fieldSettings.padChar));
  win.FastWrite(edit.place.column, edit.place.row, FieldAttribute(), cells);
  PlaceCursor(win, edit);
}

void DrawEnded(Win& win, const FieldPlace& place, std::string_view text, EndDrawing drawing) {
  const auto width = static_cast<std::size_t>(place.width);
  text = text.substr(0, std::min(text.size(), width));
  std::string cells;
  if (drawing == EndDrawing::kRightAligned) {
    cells.assign(width - text.size(), static_cast<char>(fieldSettings.padChar));
    cells += text;
  } else {
    cells = text;
    cells.resize(width, ' ');
  }
  win.FastWrite(place.column, place.row, FieldAttribute(), cells);
}

bool Accepts(FieldKind kind, std::uint8_t key) {
  if (key < kFirstTypable || key > kLastTypable) return false;
  return kind == FieldKind::kText || (key >= '0' && key <= '9');
}

// A key that types a character the field takes through its CharacterCode: every character a
// text field is given; a number field's keys go as they always went.
bool TypesText(FieldKind kind, const TypedKey& key) {
  return kind == FieldKind::kText && key.character.has_value();
}

void AdvanceCursor(LineEdit& edit) {
  if (edit.cursor < edit.place.width) ++edit.cursor;
}

void TypeCharacter(Win& win, LineEdit& edit, std::uint8_t key) {
  if (fieldSettings.clearOnFirstKey && edit.firstKey && key != kKeepTextNo && key != kKeepTextYes) {
    edit.text.clear();
    edit.cursor = 1;
  }
  const auto at = static_cast<std::size_t>(edit.cursor - 1);
  const char ch = static_cast<char>(key);
  if (edit.insertMode) {
    // A full field drops the character without a beep.
    if (Length(edit) < edit.place.width) {
      edit.text.insert(at, 1, ch);
      AdvanceCursor(edit);
    }
  } else {
    if (edit.cursor <= Length(edit))
      edit.text[at] = ch;
    else
      edit.text.push_back(ch);
    AdvanceCursor(edit);
  }
  DrawWorking(win, edit);
}

void DeleteAtCursor(Win& win, LineEdit& edit) {
  if (edit.cursor > Length(edit)) return;
  edit.text.erase(static_cast<std::size_t>(edit.cursor - 1), 1);
  DrawWorking(win, edit);
}

void MoveCursor(Win& win, LineEdit& edit, int cursor) {
  edit.cursor = cursor;
  PlaceCursor(win, edit);
}

// Acts on one key; true when the key ends the field.
bool HandleKey(Win& win, LineEdit& edit, const TypedKey& typed, const CharacterCode& code) {
  const std::uint8_t key = typed.code;
  // A character typed as Unicode ends no field, whatever code the kit's keys give it.
  const bool keyCode = !typed.character || (key >= kFirstTypable && key <= kLastTypable);
  if (keyCode && fieldSettings.endKeys.test(key)) return true;
  if (TypesText(edit.kind, typed)) {
    const std::optional<std::uint8_t> coded = code(*typed.character);
    if (coded)
      TypeCharacter(win, edit, *coded);
    else
      Beep(win);
    return false;
  }
  const int length = Length(edit);
  const int width = edit.place.width;
  switch (key) {
    case kKeyBackspace:
      if (edit.cursor > 1) {
        --edit.cursor;
        DeleteAtCursor(win, edit);
      }
      return false;
    case kCharEnter:
      return true;
    case kCharEscape:
      if (fieldSettings.escapeEnds) return true;
      Beep(win);
      return false;
    case kMouseUp:
    case kMouseDown:
      return false;
    case kMouseLeft:
    case kKeyLeft:
      MoveCursor(win, edit, edit.cursor > 1 ? edit.cursor - 1 : edit.cursor);
      return false;
    case kMouseRight:
    case kKeyRight:
      MoveCursor(win, edit,
                 edit.cursor < width && edit.cursor <= length ? edit.cursor + 1 : edit.cursor);
      return false;
    case kKeyAltD:
      edit.text.clear();
      edit.cursor = 1;
      DrawWorking(win, edit);
      return false;
    case kKeyHome:
      MoveCursor(win, edit, 1);
      return false;
    case kKeyEnd:
      if (edit.cursor < width) MoveCursor(win, edit, length < width ? length + 1 : width);
      return false;
    case kKeyIns:
      edit.insertMode = !edit.insertMode;
      SetModeCursor(win, edit.insertMode);
      return false;
    case kKeyDel:
      DeleteAtCursor(win, edit);
      return false;
    default:
      break;
  }
  if (Accepts(edit.kind, key))
    TypeCharacter(win, edit, key);
  else
    Beep(win);
  return false;
}

// One field from its start to its ending: edits a copy of `variable` cut to the width, stores
// it back unless the ending key is Escape, and returns that key (also in lastFieldKey).
std::uint8_t RunField(Win& win, const FieldPlace& place, FieldKind kind, std::string& variable,
                      EndDrawing drawing, const CharacterCode& code = Cp437FieldCode) {
  LineEdit edit{place,
                kind,
                variable.substr(0, static_cast<std::size_t>(place.width)),
                1,
                fieldSettings.insertAtStart != 0,
                true};
  if (!fieldSettings.cursorAtStart)
    edit.cursor = Length(edit) < place.width ? Length(edit) + 1 : place.width;

  const HardwareCursorKeeper keeper(win);
  SetModeCursor(win, edit.insertMode);
  DrawWorking(win, edit);
  std::uint8_t key;
  for (;;) {
    const TypedKey typed = win.ReadTypedKey();
    // A number field takes digits only; a typed character outside ASCII is no key of the kit's.
    if (kind == FieldKind::kNumber && typed.character &&
        (typed.code < kFirstTypable || typed.code > kLastTypable)) {
      Beep(win);
      continue;
    }
    key = typed.code;
    const bool ended = HandleKey(win, edit, typed, code);
    edit.firstKey = false;
    if (ended) break;
  }
  lastFieldKey = key;
  if (key != kCharEscape) variable = edit.text;
  DrawEnded(win, place, variable, drawing);
  return key;
}

struct NumberRange {
  std::uint8_t minimum, maximum;
};

NumberRange NormaliseRange(std::uint8_t minimum, std::uint8_t maximum) {
  if (maximum == 0) maximum = 255;
  if (minimum >= maximum) minimum = 0;
  return {minimum, maximum};
}

int MessageRowFor(Win& win, const FieldPlace& place) {
  const int rows = win.crt().ScreenRows();
  if (fieldSettings.messageRow >= 1 && fieldSettings.messageRow <= rows)
    return fieldSettings.messageRow;
  if (place.row < rows) return place.row + 1;
  return place.row > 1 ? place.row - 1 : place.row;
}

std::string CentredLine(std::string_view text) {
  std::string line(kLineColumns, ' ');
  text = text.substr(0, std::min(text.size(), line.size()));
  line.replace((line.size() - text.size()) / 2, text.size(), text);
  return line;
}

// Beeps, shows `text` on the message row until a key, and returns that key.
std::uint8_t ShowMessage(Win& win, int messageRow, std::string_view text) {
  Beep(win);
  return win.MessageLine(1, messageRow, fieldSettings.messageForeground,
                         fieldSettings.messageBackground, CentredLine(text));
}

std::string RangeMessage(const NumberRange& range) {
  return "Error value must be in the range " + std::to_string(range.minimum) + " to " +
         std::to_string(range.maximum) + " - press any key to resume";
}

constexpr std::string_view kInvalidNumberMessage = "Invalid number - press any key to resume";

}  // namespace

void InitFieldUnit(Win& win) {
  monochromeDisplay = win.MonochromeDisplay();
  fieldSettings = FieldSettings{};
  if (monochromeDisplay) fieldSettings.messageForeground = kMonochromeMessageColour;
  lastFieldKey = 0;
}

std::optional<std::uint8_t> Cp437FieldCode(char32_t character) {
  const std::optional<std::uint8_t> code = UnicodeToCp437(character);
  if (!code || *code < kFirstTypable || *code == kDeleteCode) return std::nullopt;
  return code;
}

void EditTextField(Win& win, std::uint8_t column, std::uint8_t row, std::uint8_t width,
                   const std::string& prompt, std::uint8_t frameStyle, std::string& text) {
  EditTextField(win, column, row, width, prompt, frameStyle, text, Cp437FieldCode);
}

void EditTextField(Win& win, std::uint8_t column, std::uint8_t row, std::uint8_t width,
                   const std::string& prompt, std::uint8_t frameStyle, std::string& text,
                   const CharacterCode& code) {
  const FieldPlace place = LayOutField(win, column, row, width, prompt, frameStyle);
  RunField(win, place, FieldKind::kText, text, EndDrawing::kBlanks, code);
}

void EditNumberField(Win& win, std::uint8_t column, std::uint8_t row, std::uint8_t width,
                     const std::string& prompt, std::uint8_t frameStyle, std::uint8_t& value,
                     std::uint8_t minimum, std::uint8_t maximum) {
  const NumberRange range = NormaliseRange(minimum, maximum);
  if (value < range.minimum || value > range.maximum) value = range.minimum;
  std::string text =
      value == 0 && fieldSettings.zeroAsEmpty ? std::string() : std::to_string(value);
  const FieldPlace place = LayOutField(win, column, row, width, prompt, frameStyle);
  const int messageRow = MessageRowFor(win, place);
  const EndDrawing drawing =
      fieldSettings.rightAlignNumbers ? EndDrawing::kRightAligned : EndDrawing::kBlanks;

  for (;;) {
    const std::uint8_t key = RunField(win, place, FieldKind::kNumber, text, drawing);
    if (key == kCharEscape && fieldSettings.escapeEnds) return;
    if (text.empty() && fieldSettings.emptyEnds) return;
    std::int32_t number = 0;
    std::uint8_t answer;
    if (text.empty() || !ConvertNumber(text, number))
      answer = ShowMessage(win, messageRow, kInvalidNumberMessage);
    else if (number < range.minimum || number > range.maximum)
      answer = ShowMessage(win, messageRow, RangeMessage(range));
    else {
      value = static_cast<std::uint8_t>(number);
      return;
    }
    // Escape at a message offers the stored value again, 0 included.
    if (answer == kCharEscape) text = std::to_string(value);
  }
}

}  // namespace kf
