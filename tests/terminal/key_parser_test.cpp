#include "frontend/terminal/key_parser.h"

#include <gtest/gtest.h>

#include "frontend/terminal/bios_keys.h"
#include "tests/terminal/key_events.h"

namespace kf {
namespace {

constexpr Millis kLater = 10 * kEscapeWaitMs;

// Every event of `bytes` arriving at once, with the escape wait over at the end.
std::vector<KeyEvent> Decode(KeyParser& parser, std::string_view bytes) {
  parser.Feed(bytes, 0);
  std::vector<KeyEvent> events;
  while (auto event = parser.Next(kLater)) events.push_back(*event);
  return events;
}

std::vector<KeyEvent> Decode(std::string_view bytes) {
  KeyParser parser;
  return Decode(parser, bytes);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> events;
};

const KeyEvent kUp = Ext(kScanUp), kDown = Ext(kScanDown), kLeft = Ext(kScanLeft),
               kRight = Ext(kScanRight);
const KeyEvent kEscape = KeyEvent::Char(27, 1);

TEST(KeyParser, DecodesTheKeysOfTheCommonTerminals) {
  const Case cases[] = {
      {"xterm arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", {kUp, kDown, kLeft, kRight}},
      {"application cursor keys", "\x1bOA\x1bOB\x1bOD\x1bOC", {kUp, kDown, kLeft, kRight}},
      {"modified arrows give the plain key", "\x1b[1;5A\x1b[1;3D", {kUp, kLeft}},
      {"paging", "\x1b[5~\x1b[6~", {Ext(kScanPgUp), Ext(kScanPgDn)}},
      {"xterm home end", "\x1b[H\x1b[F\x1bOH\x1bOF", {Ext(71), Ext(79), Ext(71), Ext(79)}},
      {"linux, tmux, screen home end", "\x1b[1~\x1b[4~", {Ext(71), Ext(79)}},
      {"rxvt home end", "\x1b[7~\x1b[8~", {Ext(71), Ext(79)}},
      {"ins del", "\x1b[2~\x1b[3~", {Ext(kScanIns), Ext(kScanDel)}},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"vt220 F1-F4", "\x1b[11~\x1b[14~", {Ext(59), Ext(62)}},
      {"linux console F1-F5", "\x1b[[A\x1b[[E", {Ext(59), Ext(63)}},
      {"F5-F10",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {Ext(63), Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
      {"shifted F1 gives F1", "\x1b[1;2P", {Ext(59)}},
      {"Alt+letter is the letter's scan code",
       "\x1bx\x1b"
       "D\x1bq",
       {Ext(45), Ext(32), Ext(16)}},
      {"Alt+digit",
       "\x1b"
       "1\x1b"
       "0",
       {Ext(120), Ext(129)}},
      {"Escape then Escape", "\x1b\x1b", {kEscape, kEscape}},
      {"Escape before a sequence", "\x1b\x1b[A", {kEscape, kUp}},
      {"Escape then a key Alt does not change", "\x1b.", {kEscape, KeyEvent::Char('.', 52)}},
      {"Enter as CR or LF", "\r\n", {KeyEvent::Char(13, 28), KeyEvent::Char(13, 28)}},
      {"Backspace as DEL or BS", "\x7f\x08", {KeyEvent::Char(8, 14), KeyEvent::Char(8, 14)}},
      {"Tab and Shift+Tab", "\t\x1b[Z", {KeyEvent::Char(9, 15), Ext(15)}},
      {"Ctrl-C is Ctrl-Break", "\x03", {KeyEvent::Break()}},
      {"Ctrl+letter", "\x01\x1a", {KeyEvent::Char(1, 30), KeyEvent::Char(26, 44)}},
      {"letters, digits, punctuation with their scan codes",
       "aZ5 ?",
       {KeyEvent::Char('a', 30), KeyEvent::Char('Z', 44), KeyEvent::Char('5', 6),
        KeyEvent::Char(' ', 57), KeyEvent::Char('?', 53)}},
      {"UTF-8 as its code page 437 code, with the character",
       "\xc3\xa9\xe2\x96\x91\xe2\x99\xaa",
       {KeyEvent::Typed(U'\u00e9', 130), KeyEvent::Typed(U'\u2591', 176),
        KeyEvent::Typed(U'\u266a', 13, 28)}},
      {"xterm's 8-bit Alt-D is the typed character it cannot be told from",
       "\xc3\xa4",
       {KeyEvent::Typed(U'\u00e4', 0x84)}},
      {"a character code page 437 lacks comes as the character alone",
       "\xe2\x82\xac"
       "a",
       {KeyEvent::Typed(U'\u20ac', 0), KeyEvent::Char('a', 30)}},
      {"invalid UTF-8 is dropped",
       "\xff\x80"
       "b",
       {KeyEvent::Char('b', 48)}},
      {"replies and unknown sequences are swallowed",
       "\x1b[I\x1b[?1;2c\x1b[99~\x1bOz"
       "c",
       {KeyEvent::Char('c', 46)}},
      {"a sequence cut by a stray byte", "\x1b[1\x03", {KeyEvent::Break()}},
      {"keypad in application mode",
       "\x1bOM\x1bOq",
       {KeyEvent::Char(13, 28), KeyEvent::Char('1', 2)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.events) << c.name;
}

TEST(KeyParser, TurnsMouseReportsIntoMovesByCellAndButtons) {
  const std::string at10x5 = "\x1b[<35;10;5M";
  const Case cases[] = {
      {"the first report only places the mouse", at10x5, {}},
      {"right by one cell", at10x5 + "\x1b[<35;11;5M", {KeyEvent::Mouse(131)}},
      {"up by two cells", at10x5 + "\x1b[<35;10;3M", {KeyEvent::Mouse(128), KeyEvent::Mouse(128)}},
      {"down and left, vertical first",
       at10x5 + "\x1b[<35;9;6M",
       {KeyEvent::Mouse(129), KeyEvent::Mouse(130)}},
      {"left button", "\x1b[<0;1;1M\x1b[<0;1;1m", {KeyEvent::Mouse(133)}},
      {"right button", "\x1b[<2;1;1M", {KeyEvent::Mouse(132)}},
      {"a drag moves", "\x1b[<0;4;4M\x1b[<32;5;4M", {KeyEvent::Mouse(133), KeyEvent::Mouse(131)}},
      {"middle button and wheel do nothing", "\x1b[<1;1;1M\x1b[<64;1;1M\x1b[<65;1;1M", {}},
      {"legacy reports", "\x1b[M !!\x1b[MC\"!", {KeyEvent::Mouse(133), KeyEvent::Mouse(131)}},
      {"a malformed report is swallowed",
       "\x1b[<1;2M"
       "d",
       {KeyEvent::Char('d', 32)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.events) << c.name;
}

TEST(KeyParser, WaitsBrieflyToTellALoneEscapeFromASequence) {
  KeyParser parser;
  parser.Feed("\x1b", 100);
  EXPECT_FALSE(parser.Next(100));
  EXPECT_EQ(parser.WaitMs(100), kEscapeWaitMs);
  EXPECT_EQ(parser.WaitMs(110), kEscapeWaitMs - 10);
  EXPECT_FALSE(parser.Next(100 + kEscapeWaitMs - 1));
  EXPECT_EQ(parser.Next(100 + kEscapeWaitMs), kEscape);
  EXPECT_EQ(parser.WaitMs(200), -1);

  // The rest of a sequence within the wait makes it one key, even in pieces.
  parser.Feed("\x1b", 200);
  parser.Feed("[", 210);
  EXPECT_FALSE(parser.Next(215));
  parser.Feed("6~", 230);
  EXPECT_EQ(parser.Next(230), Ext(kScanPgDn));

  // A letter after the wait is a key of its own, not Alt+letter.
  parser.Feed("\x1b", 300);
  EXPECT_EQ(parser.Next(300 + kEscapeWaitMs), kEscape);
  parser.Feed("x", 400);
  EXPECT_EQ(parser.Next(400), KeyEvent::Char('x', 45));

  // A sequence cut off for good is dropped, and what follows is read as it comes.
  parser.Feed("\x1b[1;", 500);
  EXPECT_FALSE(parser.Next(500 + kEscapeWaitMs));
  parser.Feed("A", 600);
  EXPECT_EQ(parser.Next(600), KeyEvent::Char('A', 30));

  // A UTF-8 character split over two reads.
  parser.Feed("\xc3", 700);
  EXPECT_FALSE(parser.Next(701));
  parser.Feed("\xa9", 702);
  EXPECT_EQ(parser.Next(702), KeyEvent::Typed(U'\u00e9', 130));
}

TEST(KeyParser, UsesTheTerminalsOwnKeyStringsFirstAndWaitsForTheirEnds) {
  KeyParser parser;
  parser.AddKeyString("\x1bOw", Ext(kScanEnd));       // a keypad key some terminal sends for End
  parser.AddKeyString("\x1b[25~~", FunctionKey(10));  // a string longer than a standard one
  parser.AddKeyString("x", FunctionKey(1));           // not an escape sequence: ignored
  EXPECT_EQ(Decode(parser, "\x1bOw"), std::vector<KeyEvent>{Ext(kScanEnd)});
  EXPECT_EQ(Decode(parser, "x"), std::vector<KeyEvent>{KeyEvent::Char('x', 45)});
  parser.Feed("\x1b[25~", 0);
  EXPECT_FALSE(parser.Next(1));  // could still become the terminal's longer string
  parser.Feed("~", 2);
  EXPECT_EQ(parser.Next(2), FunctionKey(10));
}

TEST(KeyParser, ClearForgetsWhatWasNotRead) {
  KeyParser parser;
  parser.Feed("ab\x1b", 0);
  EXPECT_EQ(parser.Next(0), KeyEvent::Char('a', 30));
  parser.Clear();
  EXPECT_FALSE(parser.Next(kLater));
  EXPECT_EQ(parser.WaitMs(0), -1);
}

TEST(KeyParser, ANeverEndingSequenceIsDroppedWithoutWaiting) {
  KeyParser parser;
  parser.Feed("\x1b[" + std::string(100, '1'), 0);
  EXPECT_FALSE(parser.Next(0));
  EXPECT_EQ(parser.WaitMs(0), -1);
}

}  // namespace
}  // namespace kf

namespace kf {
namespace {

TEST(KeyParser, NotesTheTerminalsAnswersAndTakesNoneForKeys) {
  const KeyEvent kA = CharKey('a'), kB = CharKey('b');
  struct AnswerCase {
    const char* name;
    std::string bytes;
    TerminalAnswers answers;
  } cases[] = {
      {"xterm -ti vt340",
       "a\x1b[?63;1;2;4;6;9;15;16;22;28cb",
       {.deviceAttributes = true, .sixel = true}},
      {"no sixel", "a\x1b[?62;1;2;6;22cb", {.deviceAttributes = true}},
      {"4 as the class is no sixel", "a\x1b[?4;6cb", {.deviceAttributes = true}},
      {"the Linux console", "a\x1b[?6cb", {.deviceAttributes = true}},
      {"cell size, then attributes",
       "a\x1b[6;20;10t\x1b[?64;4cb",
       {.deviceAttributes = true, .sixel = true, .cellWidth = 10, .cellHeight = 20}},
      {"a cell beyond reason", "a\x1b[6;2000;10tb", {}},
      {"a cell of nothing", "a\x1b[6;0;0tb", {}},
      {"another window report", "a\x1b[4;400;720tb", {}},
      {"meta sends Escape reset", "a\x1b[?1036;2$yb", {.metaSendsEscape = ModeReport::kReset}},
      {"meta sends Escape set", "a\x1b[?1036;1$yb", {.metaSendsEscape = ModeReport::kSet}},
      {"meta sends Escape unknown",
       "a\x1b[?1036;0$yb",
       {.metaSendsEscape = ModeReport::kNotRecognized}},
      {"another mode's report", "a\x1b[?1039;2$yb", {}},
      {"kitty's graphics", "a\x1b_Gi=31;OK\x1b\\b", {.kittyGraphics = true}},
      {"kitty's graphics, the id later", "a\x1b_Gs=1,i=31;OK\x1b\\b", {.kittyGraphics = true}},
      {"kitty's graphics refused", "a\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\b", {}},
      {"another picture's answer", "a\x1b_Gi=7;OK\x1b\\b", {}},
      {"an answer without a message", "a\x1b_Gi=31\x1b\\b", {}},
      {"an APC ended by BEL", "a\x1b_Gi=31;OK\ab", {.kittyGraphics = true}},
      {"the version", "a\x1bP>|XTerm(379)\x1b\\b", {.version = "XTerm(379)"}},
      {"the version, control bytes left out", "a\x1bP>|ev\x01il\x7f\x1b\\b", {.version = "evil"}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyParser parser;
    parser.ExpectReplies(0, 0);  // ESC P is the version's answer, not Alt-P
    EXPECT_EQ(Decode(parser, c.bytes), (std::vector<KeyEvent>{kA, kB}));
    EXPECT_EQ(parser.Answers(), c.answers);
  }
}

// Control strings are never keys; one cut off by an Escape gives way to what follows.
TEST(KeyParser, ControlStringsAreSwallowedWhole) {
  EXPECT_EQ(Decode("\x1b_Gi=1;EBADF\x1b\\x"), (std::vector<KeyEvent>{CharKey('x')}))
      << "a picture's answer, long after the queries";
  EXPECT_EQ(Decode("\x1b_Gi=1;O\x1b[A"), (std::vector<KeyEvent>{kUp}));
  EXPECT_EQ(Decode("\x1b_" + std::string(2000, 'x') + "y"), (std::vector<KeyEvent>{}))
      << "a string without end is noise";
  EXPECT_EQ(Decode("\x1bP>|x\x1b\\"),
            (std::vector<KeyEvent>{AltKey('p').value(), CharKey('>'), CharKey('|'), CharKey('x'),
                                   kEscape, CharKey('\\')}))
      << "with no answer owed, ESC P is Alt-P";
}

// The replies owed are held, however late and in whatever pieces, until the device attributes
// come; a lone Escape waits for the first answers' time, then no longer than usual.
TEST(KeyParser, RepliesStillOwedAreHeldHoweverLate) {
  constexpr Millis kWindow = 300;
  KeyParser parser;
  parser.ExpectReplies(0, kWindow);
  EXPECT_TRUE(parser.RepliesOwed());
  parser.Feed("\x1b", 10);
  EXPECT_FALSE(parser.Next(100)) << "could be the start of an answer";
  EXPECT_EQ(parser.WaitMs(100), kWindow - 100);
  EXPECT_EQ(parser.Next(kWindow), kEscape) << "a key once the answers' time is over";

  parser.Feed("\x1b[6;16", 400);
  EXPECT_FALSE(parser.Next(5000));
  EXPECT_EQ(parser.WaitMs(5000), -1) << "no wake-up to settle what only bytes can settle";
  parser.Feed(";8t", 6000);
  EXPECT_FALSE(parser.Next(6000)) << "the rest of the reply is no key";
  EXPECT_EQ(parser.Answers().cellHeight, 16);
  EXPECT_EQ(parser.Answers().cellWidth, 8);

  parser.Feed("\x1b", 7000);
  EXPECT_FALSE(parser.Next(7000 + kEscapeWaitMs - 1));
  EXPECT_EQ(parser.Next(7000 + kEscapeWaitMs), kEscape) << "a lone Escape as usual";
  parser.Feed("\x1bP", 8000);
  EXPECT_FALSE(parser.Next(8000 + kEscapeWaitMs - 1));
  EXPECT_EQ(parser.Next(8000 + kEscapeWaitMs), AltKey('p')) << "Alt-P as usual";
  parser.Feed("\x1bP>|XTe", 9000);
  parser.Feed("rm(379)\x1b", 9500);
  EXPECT_FALSE(parser.Next(9900));
  parser.Feed("\\\x1b_Gi=31;O", 10000);
  parser.Feed("K\x1b\\\x1b[?6", 11000);
  EXPECT_FALSE(parser.Next(12000));
  EXPECT_EQ(parser.Answers().version, "XTerm(379)");
  EXPECT_TRUE(parser.Answers().kittyGraphics);
  parser.Feed("2;4cx", 13000);
  EXPECT_EQ(parser.Next(13000), CharKey('x'));
  EXPECT_TRUE(parser.Answers().sixel);
  EXPECT_FALSE(parser.RepliesOwed()) << "the device attributes close the answers";

  parser.Feed("\x1b[6;1", 14000);
  EXPECT_FALSE(parser.Next(14000 + kEscapeWaitMs)) << "cut off, and no answer owed: dropped";
  parser.Feed("6;8t", 15000);
  EXPECT_EQ(Decode(parser, ""),
            (std::vector<KeyEvent>{CharKey('6'), CharKey(';'), CharKey('8'), CharKey('t')}));
}

TEST(KeyParser, TheSuspendByteIsARequestNotAKey) {
  KeyParser parser;
  EXPECT_EQ(Decode(parser, "\x1a"), (std::vector<KeyEvent>{CharKey(0x1a)})) << "none set";
  EXPECT_FALSE(parser.TakeSuspendRequest());
  parser.SetSuspendByte(0x1a);
  EXPECT_EQ(Decode(parser,
                   "a\x1a"
                   "b"),
            (std::vector<KeyEvent>{CharKey('a'), CharKey('b')}));
  EXPECT_TRUE(parser.TakeSuspendRequest());
  EXPECT_FALSE(parser.TakeSuspendRequest()) << "once for each";
  EXPECT_EQ(Decode(parser, "\xe2\x86\x92"),
            (std::vector<KeyEvent>{KeyEvent::Typed(U'\u2192', 0x1a, 44)}))
      << "the arrow that code page 437 has at 1Ah is typed, not a suspend";
  EXPECT_FALSE(parser.TakeSuspendRequest());
}

}  // namespace
}  // namespace kf
