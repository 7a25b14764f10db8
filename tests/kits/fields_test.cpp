#include "kits/fields/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frontend/host/key_script.h"
#include "platform/common/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/machine/scripted_machine.h"

namespace kf {
namespace {

// What the screen showed when the field asked for a key.
struct Seen {
  std::vector<std::string> rows;  // 1-based through rows[row - 1]
  std::vector<std::vector<std::uint8_t>> attrs;
  CursorState cursor;
};

// "ab<Home><Enter>": plain characters, and named keys in angle brackets as in a key script,
// or one of the mouse codes, which no key script names.
std::vector<KeyEvent> Keys(std::string_view script) {
  static const std::map<std::string, KeyEvent, std::less<>> mouse = {
      {"MUp", KeyEvent::Mouse(kMouseUp)},           {"MDown", KeyEvent::Mouse(kMouseDown)},
      {"MLeft", KeyEvent::Mouse(kMouseLeft)},       {"MRight", KeyEvent::Mouse(kMouseRight)},
      {"RBtn", KeyEvent::Mouse(kMouseRightButton)}, {"LBtn", KeyEvent::Mouse(kMouseLeftButton)},
  };
  std::vector<KeyEvent> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '<') {
      const std::size_t close = script.find('>', i);
      const std::string_view name = script.substr(i + 1, close - i - 1);
      if (const std::optional<KeyEvent> key = NamedKey(name))
        keys.push_back(*key);
      else if (const auto found = mouse.find(name); found != mouse.end())
        keys.push_back(found->second);
      else
        ADD_FAILURE() << "no key named " << script.substr(i, close - i + 1);
      i = close;
    } else {
      keys.push_back(KeyEvent::Char(static_cast<std::uint8_t>(script[i])));
    }
  }
  return keys;
}

constexpr int kSavedCol = 40, kSavedRow = 20, kSavedStart = 2, kSavedEnd = 9;
constexpr struct RecordingSpeaker::Tone kBeep { kFieldBeepHz, kFieldBeepMs };

// A started program's kits on a scripted PC, with the probe keyboard and the field unit
// initialised; the hardware cursor is parked at a known place and shape.
struct Rig {
  explicit Rig(AdapterKind kind = AdapterKind::kVga) : sm(kind) {
    keyboard.beforeRead = [this] { seen.push_back(Look()); };
    crt.Start();
    InitFieldUnit(win);
    win.GotoXYAbs(kSavedCol, kSavedRow);
    win.SetCursorShape(kSavedStart, kSavedEnd);
  }
  void Press(std::string_view script) {
    for (const KeyEvent& key : Keys(script)) keyboard.keys.push_back(key);
  }
  Seen Look() const {
    Seen now;
    for (int row = 1; row <= crt.ScreenRows(); ++row) {
      now.rows.push_back(sm.RowText(row));
      now.attrs.push_back(sm.RowAttributes(row));
    }
    now.cursor = win.CursorQuery();
    return now;
  }
  // Cells of a row with the default pad character shown as '~'.
  static std::string Cells(const Seen& at, int row, int col, int width) {
    std::string cells = at.rows[row - 1].substr(col - 1, width);
    for (char& c : cells)
      if (static_cast<std::uint8_t>(c) == kFieldPadDot) c = '~';
    return cells;
  }
  std::string CellsNow(int row, int col, int width) const { return Cells(Look(), row, col, width); }
  int Beeps() const {
    for (const auto& tone : sm.speaker.tones) EXPECT_EQ(tone, kBeep);
    EXPECT_EQ(sm.clock.delayedMs, 0u);
    return static_cast<int>(sm.speaker.tones.size());
  }
  void ExpectCursorRestored() const {
    const CursorState cursor = win.CursorQuery();
    EXPECT_EQ(cursor.col, kSavedCol);
    EXPECT_EQ(cursor.row, kSavedRow);
    EXPECT_EQ(cursor.start, kSavedStart);
    EXPECT_EQ(cursor.end, kSavedEnd);
  }

  ScriptedMachine sm;
  ScriptedKeyboard keyboard;
  Machine machine{Adapter(sm.state()), keyboard, sm.speaker, sm.clock, sm.host};
  Crt crt{machine};
  Win win{crt};
  std::vector<Seen> seen;
};

constexpr int kCol = 10, kRow = 5;

enum class Mode { kOvertype, kInsert };

void ExpectModeCursor(const CursorState& cursor, Mode mode) {
  EXPECT_EQ(cursor.start, mode == Mode::kInsert ? 4 : 6);
  EXPECT_EQ(cursor.end, 7);
}

using Setup = std::function<void(FieldSettings&)>;

struct TextCase {
  const char* name;
  std::string start;
  int width;
  Setup setup;
  const char* keys;
  std::string variable;
  int lastKey;
  // The field as it stood when the ending key was read ('~' the pad character).
  std::string editCells;
  int editCursor;
  Mode editMode;
  int beeps;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class TextFieldTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFieldTable, EditsAndEnds) {
  const TextCase& c = GetParam();
  Rig rig;
  if (c.setup) c.setup(fieldSettings);
  rig.Press(c.keys);
  std::string text = c.start;
  EditTextField(rig.win, kCol, kRow, static_cast<std::uint8_t>(c.width), "", kFrameNone, text);

  EXPECT_EQ(text, c.variable);
  EXPECT_EQ(lastFieldKey, c.lastKey);
  EXPECT_TRUE(rig.keyboard.keys.empty());
  ASSERT_FALSE(rig.seen.empty());
  const Seen& editing = rig.seen.back();
  EXPECT_EQ(Rig::Cells(editing, kRow, kCol, c.width), c.editCells);
  EXPECT_EQ(editing.cursor.row, kRow);
  EXPECT_EQ(editing.cursor.col - kCol + 1, c.editCursor);
  ExpectModeCursor(editing.cursor, c.editMode);
  EXPECT_EQ(rig.Beeps(), c.beeps);

  // Ended: the variable's text (cut to the width) and blanks, the cursor given back.
  std::string ended = c.variable.substr(0, c.width);
  ended.resize(c.width, ' ');
  EXPECT_EQ(rig.CellsNow(kRow, kCol, c.width), ended);
  for (int col = kCol; col < kCol + c.width; ++col) EXPECT_EQ(rig.sm.AttrAt(kRow, col), 112);
  EXPECT_EQ(rig.sm.CharAt(kRow, kCol + c.width), ' ');  // nothing past the field
  rig.ExpectCursorRestored();
}

const Setup kDefaults = nullptr;
Setup With(std::uint8_t FieldSettings::*member, std::uint8_t value) {
  return [=](FieldSettings& s) { s.*member = value; };
}
Setup EndKeys(std::function<void(std::bitset<256>&)> change) {
  return [=](FieldSettings& s) { change(s.endKeys); };
}
constexpr Mode O = Mode::kOvertype, I = Mode::kInsert;

// clang-format off
const TextCase kTextCases[] = {
  {"EnterUnchanged", "abc", 5, kDefaults, "<Enter>", "abc", 13, "abc~~", 4, O, 0},
  {"EscapeKeepsVariable", "abc", 5, kDefaults, "xy<Esc>", "abc", 27, "abcxy", 5, O, 0},
  {"OvertypeReplaces", "abc", 5, kDefaults, "<Home>XY<Enter>", "XYc", 13, "XYc~~", 3, O, 0},
  {"InsInsertsAtCursor", "abc", 5, kDefaults, "<Home><Ins>XY<Enter>", "XYabc", 13, "XYabc", 3, I, 0},
  {"InsTwiceBackToOvertype", "abc", 5, kDefaults, "<Ins><Ins><Home>X<Enter>", "Xbc", 13, "Xbc~~", 2, O, 0},
  {"InsertIntoFullFieldDropsSilently", "abcde", 5, kDefaults, "<Ins>X<Home>Y<Enter>", "abcde", 13, "abcde", 1, I, 0},
  {"InsertOnLastPositionStays", "abcd", 5, kDefaults, "<Ins>X<Enter>", "abcdX", 13, "abcdX", 5, I, 0},
  {"OvertypeOnLastPositionStays", "abcde", 5, kDefaults, "XY<Enter>", "abcdY", 13, "abcdY", 5, O, 0},
  {"FullTextStartsOnLastCharacter", "abcde", 5, kDefaults, "<Enter>", "abcde", 13, "abcde", 5, O, 0},
  {"EndOnFullFieldIsLastPosition", "abcde", 5, kDefaults, "<Home><End><Enter>", "abcde", 13, "abcde", 5, O, 0},
  {"EndOnShortTextIsAfterIt", "ab", 5, kDefaults, "<Home><End><Enter>", "ab", 13, "ab~~~", 3, O, 0},
  {"RightStopsAfterText", "ab", 5, kDefaults, "<Home><Right><Right><Right><Right><Enter>", "ab", 13, "ab~~~", 3, O, 0},
  {"RightNeverPassesWidth", "abcde", 5, kDefaults, "<Home><Right><Right><Right><Right><Right><Right><Enter>", "abcde", 13, "abcde", 5, O, 0},
  {"LeftStopsAtOne", "ab", 5, kDefaults, "<Left><Left><Left><Left><Enter>", "ab", 13, "ab~~~", 1, O, 0},
  {"MouseMovesAndIgnoresVertical", "abc", 5, kDefaults, "<MLeft><MLeft><MUp><MDown><MRight><Enter>", "abc", 13, "abc~~", 3, O, 0},
  {"MouseButtonsBeep", "abc", 5, kDefaults, "<LBtn><RBtn><Enter>", "abc", 13, "abc~~", 4, O, 2},
  {"BackspaceDeletesBeforeCursor", "abc", 5, kDefaults, "<Backspace><Enter>", "ab", 13, "ab~~~", 3, O, 0},
  {"BackspaceOnFullFieldLastPosition", "abcde", 5, kDefaults, "<Backspace><Enter>", "abce", 13, "abce~", 4, O, 0},
  {"BackspaceAtOneIsSilent", "abc", 5, kDefaults, "<Home><Backspace><Enter>", "abc", 13, "abc~~", 1, O, 0},
  {"DelAtCursor", "abc", 5, kDefaults, "<Home><Del><Enter>", "bc", 13, "bc~~~", 1, O, 0},
  {"DelPastEndIsSilent", "abc", 5, kDefaults, "<Del><Enter>", "abc", 13, "abc~~", 4, O, 0},
  {"AltDEmptiesFromAnywhere", "abc", 5, kDefaults, "<Home><Right><Alt-D><Enter>", "", 13, "~~~~~", 1, O, 0},
  {"AltDThenType", "abcde", 5, kDefaults, "<Alt-D>z<Enter>", "z", 13, "z~~~~", 2, O, 0},
  {"RefusedKeysBeepAndChangeNothing", "abc", 5, kDefaults, "<Tab><F1><Up><Down><PgUp><PgDn>\x7f<Enter>", "abc", 13, "abc~~", 4, O, 7},
  {"LongVariableCutAndStored", "abcdefgh", 5, kDefaults, "<Enter>", "abcde", 13, "abcde", 5, O, 0},
  {"LongVariableKeptOnEscape", "abcdefgh", 5, kDefaults, "<Home>X<Esc>", "abcdefgh", 27, "Xbcde", 2, O, 0},
  {"EveryPrintableTypedAsIs", "", 8, kDefaults, "aB.-+ 9<Enter>", "aB.-+ 9", 13, "aB.-+ 9~", 8, O, 0},
  {"WidthOne", "", 1, kDefaults, "ab<Enter>", "b", 13, "b", 1, O, 0},
  {"EscapeRefusedWhenEscapeEndsOff", "abc", 5, With(&FieldSettings::escapeEnds, 0), "<Esc><Enter>", "abc", 13, "abc~~", 4, O, 1},
  {"BeepOffSilencesRefusals", "abc", 5, With(&FieldSettings::beepOn, 0), "<Tab><F1><Enter>", "abc", 13, "abc~~", 4, O, 0},
  {"InsertAtStart", "abc", 5, With(&FieldSettings::insertAtStart, 1), "<Home>X<Enter>", "Xabc", 13, "Xabc~", 2, I, 0},
  {"CursorAtStart", "abc", 5, With(&FieldSettings::cursorAtStart, 1), "X<Enter>", "Xbc", 13, "Xbc~~", 2, O, 0},
  {"ClearOnFirstKey", "abc", 5, With(&FieldSettings::clearOnFirstKey, 1), "x<Enter>", "x", 13, "x~~~~", 2, O, 0},
  {"ClearOnFirstKeySkipsN", "abc", 5, With(&FieldSettings::clearOnFirstKey, 1), "N<Enter>", "abcN", 13, "abcN~", 5, O, 0},
  {"ClearOnFirstKeySkipsY", "abc", 5, With(&FieldSettings::clearOnFirstKey, 1), "Y<Enter>", "abcY", 13, "abcY~", 5, O, 0},
  {"ClearOnlyOnTheFirstKey", "abc", 5, With(&FieldSettings::clearOnFirstKey, 1), "<Left>x<Enter>", "abx", 13, "abx~~", 4, O, 0},
  {"RefusedFirstKeyUsesUpTheClear", "abc", 5, With(&FieldSettings::clearOnFirstKey, 1), "<Tab>x<Enter>", "abcx", 13, "abcx~", 5, O, 1},
  {"PadCharacter", "abc", 5, With(&FieldSettings::padChar, '_'), "<Enter>", "abc", 13, "abc__", 4, O, 0},
  {"ExtendedEndKeyStores", "abc", 5, EndKeys([](auto& k) { k.set(128 + kScanF1); }), "x<F1>", "abcx", 128 + kScanF1, "abcx~", 5, O, 0},
  {"EndKeysBeforeTyping", "abc", 5, EndKeys([](auto& k) { k.set('q'); }), "xq", "abcx", 'q', "abcx~", 5, O, 0},
  {"EscapeAsEndKeyDiscards", "abc", 5, [](FieldSettings& s) { s.escapeEnds = 0; s.endKeys.set(27); }, "x<Esc>", "abc", 27, "abcx~", 5, O, 0},
  {"EnterEndsOutsideEndKeys", "abc", 5, EndKeys([](auto& k) { k.reset(13); }), "x<Enter>", "abcx", 13, "abcx~", 5, O, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fields, TextFieldTable, ::testing::ValuesIn(kTextCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct Message {
  int col;
  std::string text;
  bool operator==(const Message&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Message& m) {
  return out << "col " << m.col << " \"" << m.text << "\"";
}

// The non-blank stretch of a row as seen at each key read, where the row showed one.
std::vector<Message> MessagesOn(const std::vector<Seen>& seen, int row) {
  std::vector<Message> messages;
  for (const Seen& at : seen) {
    const std::string& line = at.rows[row - 1];
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::size_t last = line.find_last_not_of(' ');
    messages.push_back({static_cast<int>(first) + 1, line.substr(first, last - first + 1)});
  }
  return messages;
}

const std::string kRange0To255 =
    "Error value must be in the range 0 to 255 - press any key to resume";
const std::string kInvalid = "Invalid number - press any key to resume";
const Message kRangeMessage{7, kRange0To255};
const Message kInvalidMessage{21, kInvalid};

struct NumberCase {
  const char* name;
  std::uint8_t start;
  int width;
  std::uint8_t minimum, maximum;
  Setup setup;
  const char* keys;
  std::uint8_t value;
  int lastKey;
  std::vector<Message> messages;
  int beeps;
  std::string editCells;   // when the ending key was read
  std::string endedCells;  // afterwards
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class NumberFieldTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFieldTable, ChecksAndStores) {
  const NumberCase& c = GetParam();
  Rig rig;
  if (c.setup) c.setup(fieldSettings);
  rig.Press(c.keys);
  std::uint8_t value = c.start;
  EditNumberField(rig.win, kCol, kRow, static_cast<std::uint8_t>(c.width), "", kFrameNone, value,
                  c.minimum, c.maximum);

  EXPECT_EQ(value, c.value);
  EXPECT_EQ(lastFieldKey, c.lastKey);
  EXPECT_TRUE(rig.keyboard.keys.empty());
  EXPECT_EQ(MessagesOn(rig.seen, kRow + 1), c.messages);
  EXPECT_EQ(rig.Beeps(), c.beeps);
  ASSERT_FALSE(rig.seen.empty());
  EXPECT_EQ(Rig::Cells(rig.seen.back(), kRow, kCol, c.width), c.editCells);
  EXPECT_EQ(rig.CellsNow(kRow, kCol, c.width), c.endedCells);
  EXPECT_EQ(rig.Look().rows[kRow], std::string(80, ' '));  // the message row given back
  rig.ExpectCursorRestored();
}

const std::vector<Message> kNone;

// clang-format off
const NumberCase kNumberCases[] = {
  {"ZeroStartsEmpty", 0, 3, 0, 255, kDefaults, "<Enter>", 0, 13, kNone, 0, "~~~", "   "},
  {"TopOfRange", 0, 3, 0, 255, kDefaults, "255<Enter>", 255, 13, kNone, 0, "255", "255"},
  {"ZeroTyped", 5, 3, 0, 255, kDefaults, "<Backspace>0<Enter>", 0, 13, kNone, 0, "0~~", "0  "},
  {"LeadingZeros", 0, 3, 0, 255, kDefaults, "007<Enter>", 7, 13, kNone, 0, "007", "007"},
  {"EmptyEnterKeepsValue", 65, 3, 0, 255, kDefaults, "<Alt-D><Enter>", 65, 13, kNone, 0, "~~~", "   "},
  {"Refuses256", 0, 3, 0, 255, kDefaults, "256<Enter>x<Esc>", 0, 27, {kRangeMessage}, 1, "256", "256"},
  {"Refuses300", 0, 3, 0, 255, kDefaults, "300<Enter>x<Esc>", 0, 27, {kRangeMessage}, 1, "300", "300"},
  {"Refuses999", 0, 3, 0, 255, kDefaults, "999<Enter>x<Esc>", 0, 27, {kRangeMessage}, 1, "999", "999"},
  {"KeyAtMessageKeepsTextForCorrection", 0, 3, 0, 255, kDefaults, "300<Enter>x<Home>1<Enter>", 100, 13, {kRangeMessage}, 1, "100", "100"},
  {"EscapeAtMessagePutsDigitsBack", 65, 3, 0, 255, kDefaults, "0<Enter><Esc><Esc>", 65, 27, {kRangeMessage}, 1, "65~", "65 "},
  {"EscapeAtMessageShowsZero", 0, 3, 0, 255, kDefaults, "999<Enter><Esc><Enter>", 0, 13, {kRangeMessage}, 1, "0~~", "0  "},
  {"OnlyDigitsTyped", 0, 3, 0, 255, kDefaults, "a +-.5<Enter>", 5, 13, kNone, 5, "5~~", "5  "},
  {"MaximumZeroIs255", 0, 3, 10, 0, kDefaults, "<Alt-D>5<Enter>x<Esc>", 10, 27,
   {{7, "Error value must be in the range 10 to 255 - press any key to resume"}}, 1, "5~~", "5  "},
  {"MinimumNotBelowMaximumIsZero", 50, 3, 200, 100, kDefaults, "<Alt-D>150<Enter>x<Esc>", 50, 27,
   {{7, "Error value must be in the range 0 to 100 - press any key to resume"}}, 1, "150", "150"},
  {"OutsideValueSetToMinimum", 250, 3, 10, 100, kDefaults, "<Esc>", 10, 27, kNone, 0, "10~", "10 "},
  {"BeyondSigned32BitsIsInvalid", 0, 10, 0, 255, kDefaults, "2147483648<Enter>x<Esc>", 0, 27, {kInvalidMessage}, 1, "2147483648", "2147483648"},
  {"Largest32BitIsOutOfRange", 0, 10, 0, 255, kDefaults, "2147483647<Enter>x<Esc>", 0, 27, {kRangeMessage}, 1, "2147483647", "2147483647"},
  {"ZeroShownWithoutZeroAsEmpty", 0, 3, 0, 255, With(&FieldSettings::zeroAsEmpty, 0), "<Enter>", 0, 13, kNone, 0, "0~~", "0  "},
  {"EmptyIsInvalidWithoutEmptyEnds", 7, 3, 0, 255, With(&FieldSettings::emptyEnds, 0), "<Alt-D><Enter>x<Esc>", 7, 27, {kInvalidMessage}, 1, "~~~", "   "},
  {"EscapeAtInvalidMessagePutsDigitsBack", 7, 3, 0, 255, With(&FieldSettings::emptyEnds, 0), "<Alt-D><Enter><Esc><Enter>", 7, 13, {kInvalidMessage}, 1, "7~~", "7  "},
  {"RightAligned", 0, 3, 0, 255, With(&FieldSettings::rightAlignNumbers, 1), "7<Enter>", 7, 13, kNone, 0, "7~~", "~~7"},
  {"EscapeRefusedWhenEscapeEndsOff", 5, 3, 0, 255, With(&FieldSettings::escapeEnds, 0), "<Esc><Enter>", 5, 13, kNone, 1, "5~~", "5  "},
  {"EscapeAtMessageWithEscapeEndsOff", 65, 3, 0, 255, With(&FieldSettings::escapeEnds, 0), "0<Enter><Esc><Enter>", 65, 13, {kRangeMessage}, 1, "65~", "65 "},
  {"SilentMessageWithBeepOff", 0, 3, 0, 255, With(&FieldSettings::beepOn, 0), "300<Enter>x<Esc>", 0, 27, {kRangeMessage}, 0, "300", "300"},
  {"ClearOnFirstKey", 65, 3, 0, 255, With(&FieldSettings::clearOnFirstKey, 1), "7<Enter>", 7, 13, kNone, 0, "7~~", "7  "},
  {"InsertAtStart", 5, 3, 0, 255, With(&FieldSettings::insertAtStart, 1), "<Home>1<Enter>", 15, 13, kNone, 0, "15~", "15 "},
  {"CursorAtStart", 65, 3, 0, 255, With(&FieldSettings::cursorAtStart, 1), "7<Enter>", 75, 13, kNone, 0, "75~", "75 "},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fields, NumberFieldTable, ::testing::ValuesIn(kNumberCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FieldUnit, TypedCharactersTakeTheirCodePage437CodeAndOneWithoutIsRefused) {
  Rig rig;
  rig.Press("AB");
  rig.keyboard.keys.push_back(KeyEvent::Typed(U'\u00e9', 0x82));    // also the mouse-left code
  rig.keyboard.keys.push_back(KeyEvent::Typed(U'\u20ac', 0));       // no code page 437 code
  rig.keyboard.keys.push_back(KeyEvent::Typed(U'\u00e1', 0xA0));    // also Alt-D's code
  rig.keyboard.keys.push_back(KeyEvent::Typed(U'\u266a', 13, 28));  // 0Dh: no Enter, no text
  rig.Press("C<Enter>");
  std::string text;
  EditTextField(rig.win, kCol, kRow, 10, "", kFrameNone, text);
  EXPECT_EQ(text,
            "AB\x82\xA0"
            "C");
  EXPECT_EQ(rig.Beeps(), 2);

  // A field of its own code: the characters as a font's table gives them.
  Rig own;
  own.Press("A");
  own.keyboard.keys.push_back(KeyEvent::Typed(U'\u20ac', 0));
  own.keyboard.keys.push_back(KeyEvent::Typed(U'\u00e9', 0x82));
  own.Press("<Enter>");
  std::string mine;
  EditTextField(own.win, kCol, kRow, 10, "", kFrameNone, mine,
                [](char32_t c) -> std::optional<std::uint8_t> {
                  if (c == U'\u20ac') return std::uint8_t{0x80};
                  if (c == U'A') return std::uint8_t{0x41};
                  return std::nullopt;
                });
  EXPECT_EQ(mine, "A\x80");
  EXPECT_EQ(own.Beeps(), 1);

  Rig number;
  number.keyboard.keys.push_back(KeyEvent::Typed(U'\u00e9', 0x82));
  number.Press("7<Enter>");
  std::uint8_t value = 0;
  EditNumberField(number.win, kCol, kRow, 3, "", kFrameNone, value, 0, 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(number.Beeps(), 1);
}

TEST(FieldUnit, InitialisationSetsEveryDefault) {
  Rig rig;
  fieldSettings.padChar = '#';
  fieldSettings.endKeys.set(9);
  fieldSettings.fieldBackground = 1;
  lastFieldKey = 27;
  InitFieldUnit(rig.win);
  const FieldSettings& s = fieldSettings;
  EXPECT_EQ(s.padChar, 250);
  EXPECT_EQ(s.escapeEnds, 1);
  EXPECT_EQ(s.beepOn, 1);
  EXPECT_EQ(s.insertAtStart, 0);
  EXPECT_EQ(s.cursorAtStart, 0);
  EXPECT_EQ(s.emptyEnds, 1);
  EXPECT_EQ(s.rightAlignNumbers, 0);
  EXPECT_EQ(s.clearOnFirstKey, 0);
  EXPECT_EQ(s.zeroAsEmpty, 1);
  EXPECT_EQ(s.fieldForeground, 0);
  EXPECT_EQ(s.fieldBackground, 7);
  EXPECT_EQ(s.promptForeground, 15);
  EXPECT_EQ(s.promptBackground, 0);
  EXPECT_EQ(s.frameForeground, 15);
  EXPECT_EQ(s.frameBackground, 0);
  EXPECT_EQ(s.messageForeground, 12);
  EXPECT_EQ(s.messageBackground, 0);
  EXPECT_EQ(s.messageRow, 0);
  EXPECT_EQ(s.endKeys, std::bitset<256>().set(13));
  EXPECT_EQ(lastFieldKey, 0);
}

TEST(FieldUnit, MonochromeDisplayMessageColourAndCursors) {
  Rig rig(AdapterKind::kMda);
  ASSERT_TRUE(rig.win.MonochromeDisplay());
  EXPECT_EQ(fieldSettings.messageForeground, 15);
  rig.Press("<Ins><Enter>");
  std::string text = "abc";
  EditTextField(rig.win, kCol, kRow, 5, "", kFrameNone, text);
  ASSERT_EQ(rig.seen.size(), 2u);
  EXPECT_EQ(rig.seen[0].cursor.start, 12);
  EXPECT_EQ(rig.seen[0].cursor.end, 13);
  EXPECT_EQ(rig.seen[1].cursor.start, 8);
  EXPECT_EQ(rig.seen[1].cursor.end, 13);
  rig.ExpectCursorRestored();
}

TEST(FieldUnit, EveryFieldAndPassStartsInOvertype) {
  Rig rig;
  std::string text = "abc";
  rig.Press("<Ins><Enter>");
  EditTextField(rig.win, kCol, kRow, 5, "", kFrameNone, text);
  rig.seen.clear();
  rig.Press("<Enter>");
  EditTextField(rig.win, kCol, kRow, 5, "", kFrameNone, text);
  ASSERT_EQ(rig.seen.size(), 1u);
  ExpectModeCursor(rig.seen[0].cursor, Mode::kOvertype);

  // A number field's second pass starts afresh too: overtype, cursor after the text.
  rig.seen.clear();
  std::uint8_t value = 0;
  rig.Press("<Ins>300<Home><Enter>x<Esc>");
  EditNumberField(rig.win, kCol, kRow, 3, "", kFrameNone, value, 0, 255);
  const Seen& secondPass = rig.seen.back();
  ExpectModeCursor(secondPass.cursor, Mode::kOvertype);
  EXPECT_EQ(secondPass.cursor.col, kCol + 2);
}

TEST(FieldUnit, EditorColoursGiveAttribute23) {
  Rig rig;
  fieldSettings.fieldForeground = 7;
  fieldSettings.fieldBackground = 1;
  rig.Press("x<Enter>");
  std::string text;
  EditTextField(rig.win, 6, 25, 50, "", kFrameNone, text);
  for (int col = 6; col < 56; ++col) {
    EXPECT_EQ(rig.seen[0].attrs[24][col - 1], 23);
    EXPECT_EQ(rig.sm.AttrAt(25, col), 23);
  }
  EXPECT_EQ(rig.sm.AttrAt(25, 56), kDefaultAttribute);
}

struct LayoutCase {
  const char* name;
  int column, row, width;
  std::string prompt;
  int promptColumn, fieldColumn, fieldRow, fieldWidth;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class FieldLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FieldLayout, PlacesPromptAndField) {
  const LayoutCase& c = GetParam();
  Rig rig;
  rig.Press("<Enter>");
  std::string text;
  EditTextField(rig.win, static_cast<std::uint8_t>(c.column), static_cast<std::uint8_t>(c.row),
                static_cast<std::uint8_t>(c.width), c.prompt, kFrameNone, text);
  const Seen& editing = rig.seen.at(0);
  const std::string& row = editing.rows[c.fieldRow - 1];
  const int promptLength = c.fieldColumn - c.promptColumn;
  EXPECT_EQ(row.substr(c.promptColumn - 1, promptLength), c.prompt.substr(0, promptLength));
  for (int col = c.promptColumn; col < c.fieldColumn; ++col)
    EXPECT_EQ(editing.attrs[c.fieldRow - 1][col - 1], 15);
  EXPECT_EQ(Rig::Cells(editing, c.fieldRow, c.fieldColumn, c.fieldWidth),
            std::string(c.fieldWidth, '~'));
  EXPECT_NE(Rig::Cells(editing, c.fieldRow, c.fieldColumn + c.fieldWidth, 1), "~");
  EXPECT_EQ(editing.cursor.col, c.fieldColumn);
  EXPECT_EQ(editing.cursor.row, c.fieldRow);
  const auto used =
      static_cast<int>(std::count_if(row.begin(), row.end(), [](char ch) { return ch != ' '; }));
  EXPECT_EQ(used, promptLength + c.fieldWidth);  // nothing else written on the row
  rig.ExpectCursorRestored();
}

// clang-format off
const LayoutCase kLayoutCases[] = {
  {"PromptThenField", 10, 5, 4, "Name:", 10, 15, 5, 4},
  {"RowZeroBecomesTwo", 10, 0, 4, "", 10, 10, 2, 4},
  {"RowPastScreenBecomesTwo", 10, 26, 4, "", 10, 10, 2, 4},
  {"LastRowKept", 10, 25, 4, "", 10, 10, 25, 4},
  {"ColumnZeroBecomesTwo", 0, 5, 4, "", 2, 2, 5, 4},
  {"FieldPastColumn80EndsAt79", 70, 5, 10, "Name:", 65, 70, 5, 10},
  {"EmptyPromptFieldEndsAt79", 78, 5, 3, "", 77, 77, 5, 3},
  {"WidthZeroIsOne", 10, 5, 0, "", 10, 10, 5, 1},
  {"TooWidePromptCut", 1, 5, 5, std::string(100, 'p'), 1, 75, 5, 5},
  {"TooWideFieldNarrowed", 1, 5, 200, "", 1, 1, 5, 79},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fields, FieldLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FieldFrame, SingleAndDoubleAroundPromptAndField) {
  struct Style {
    std::uint8_t style;
    std::string top, middle, bottom;  // CP437 bytes
  };
  const Style styles[] = {
      {kFrameSingle, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3Name:~~~~\xB3",
       "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"},
      {kFrameDouble, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", "\xBAName:~~~~\xBA",
       "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC"},
  };
  for (const Style& s : styles) {
    Rig rig;
    fieldSettings.frameForeground = 14;
    fieldSettings.frameBackground = 1;
    rig.Press("<Enter>");
    std::string text;
    EditTextField(rig.win, kCol, kRow, 4, "Name:", s.style, text);
    const Seen& editing = rig.seen.at(0);
    EXPECT_EQ(Rig::Cells(editing, kRow - 1, kCol, 11), s.top);
    EXPECT_EQ(Rig::Cells(editing, kRow, kCol, 11), s.middle);
    EXPECT_EQ(Rig::Cells(editing, kRow + 1, kCol, 11), s.bottom);
    EXPECT_EQ(editing.cursor.col, kCol + 6);  // the field one column further right
    for (int col = kCol; col < kCol + 11; ++col) {
      EXPECT_EQ(editing.attrs[kRow - 2][col - 1], 0x1E);
      EXPECT_EQ(editing.attrs[kRow][col - 1], 0x1E);
    }
    EXPECT_EQ(editing.attrs[kRow - 1][kCol - 1], 0x1E);
    EXPECT_EQ(editing.attrs[kRow - 1][kCol + 9], 0x1E);
    EXPECT_EQ(editing.attrs[kRow - 1][kCol], 15);  // the prompt keeps its own colour
  }
}

TEST(FieldFrame, KeptOnScreen) {
  const struct {
    int row, column, fieldRow, frameLeft;
  } cases[] = {{1, 10, 2, 10}, {25, 10, 24, 10}, {5, 75, 5, 73}};
  for (const auto& c : cases) {
    Rig rig;
    rig.Press("<Enter>");
    std::string text;
    EditTextField(rig.win, static_cast<std::uint8_t>(c.column), static_cast<std::uint8_t>(c.row), 4,
                  "ab", kFrameSingle, text);
    const Seen& editing = rig.seen.at(0);
    EXPECT_EQ(editing.cursor.row, c.fieldRow) << "row " << c.row;
    EXPECT_EQ(Rig::Cells(editing, c.fieldRow, c.frameLeft, 8),
              "\xB3"
              "ab~~~~\xB3")
        << "row " << c.row;
    EXPECT_EQ(static_cast<std::uint8_t>(editing.rows[c.fieldRow - 2][c.frameLeft - 1]), 0xDA);
    EXPECT_EQ(static_cast<std::uint8_t>(editing.rows[c.fieldRow][c.frameLeft + 6]), 0xD9);
  }
}

// Field on `fieldRow`, message expected on `messageRow`: the message shows there, in the
// message colours, over cells that come back unchanged.
void ExpectMessagePlace(int fieldRow, std::uint8_t messageRowSetting, int messageRow) {
  Rig rig;
  fieldSettings.messageRow = messageRowSetting;
  fieldSettings.messageForeground = 14;
  fieldSettings.messageBackground = 4;
  std::string under;
  for (int col = 0; col < 80; ++col) under += static_cast<char>('A' + col % 26);
  rig.crt.FastWrite(under, messageRow, 1, 0x2A);
  rig.Press("999<Enter>x<Esc>");
  std::uint8_t value = 0;
  EditNumberField(rig.win, 26, static_cast<std::uint8_t>(fieldRow), 3, "", kFrameNone, value, 0,
                  255);

  const Seen& atMessage = rig.seen.at(4);
  const std::string& line = atMessage.rows[messageRow - 1];
  EXPECT_EQ(line, std::string(6, ' ') + kRange0To255 + std::string(7, ' '));
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(atMessage.attrs[messageRow - 1][col - 1], 0x4E);
  EXPECT_EQ(rig.sm.RowText(messageRow), under);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(rig.sm.AttrAt(messageRow, col), 0x2A);
  EXPECT_EQ(value, 0);
}

TEST(NumberFieldMessage, RowBelowFieldOrAboveOnTheLastRow) {
  ExpectMessagePlace(5, 0, 6);
  ExpectMessagePlace(24, 0, 25);
  ExpectMessagePlace(25, 0, 24);
  ExpectMessagePlace(5, 3, 3);
  ExpectMessagePlace(5, 25, 25);
  ExpectMessagePlace(5, 26, 6);  // beyond the screen: next to the field again
}

TEST(NumberFieldMessage, InvalidNumberCentredAtColumn21) {
  Rig rig;
  fieldSettings.emptyEnds = 0;
  rig.Press("<Enter>x<Esc>");
  std::uint8_t value = 0;
  EditNumberField(rig.win, 26, 25, 3, "", kFrameNone, value, 0, 255);
  const std::string& line = rig.seen.at(1).rows[23];
  EXPECT_EQ(line.find_first_not_of(' '), 20u);
  EXPECT_EQ(line.substr(20, kInvalid.size()), kInvalid);
  EXPECT_EQ(rig.seen.at(1).attrs[23][20], 12);
}

TEST(FieldUnit, CtrlBreakInAFieldGivesTheCursorBack) {
  Rig rig;
  rig.Press("x<Ins><Ctrl-C>");
  std::string text = "abc";
  EXPECT_THROW(EditTextField(rig.win, kCol, kRow, 5, "", kFrameNone, text), ProgramExit);
  EXPECT_EQ(text, "abc");
  rig.ExpectCursorRestored();
}

}  // namespace
}  // namespace kf
