// What kfdraw asks of the terminal decoder and the key scripts: mouse reports with their
// place, Shift held with an arrow, and the script tokens for both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/host/key_script.h"
#include "frontend/terminal/key_parser.h"

namespace kf {
namespace {

using A = PointerAction;
using B = PointerButton;

std::vector<KeyEvent> Decoded(std::string_view bytes, bool pointerReports) {
  KeyParser parser;
  parser.SetPointerReports(pointerReports);
  parser.Feed(bytes, 0);
  std::vector<KeyEvent> events;
  while (auto event = parser.Next(1000)) events.push_back(*event);
  return events;
}

struct Report {
  A action;
  B button;
  int col, row;
};

void ExpectReports(const std::vector<KeyEvent>& events, const std::vector<Report>& expected,
                   const std::string& what) {
  ASSERT_EQ(events.size(), expected.size()) << what;
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].pointer.action, expected[i].action) << what << " #" << i;
    EXPECT_EQ(events[i].pointer.button, expected[i].button) << what << " #" << i;
    EXPECT_EQ(events[i].pointer.col, expected[i].col) << what << " #" << i;
    EXPECT_EQ(events[i].pointer.row, expected[i].row) << what << " #" << i;
  }
}

TEST(PointerKeys, SgrAndLegacyMouseReportsBecomePointerEventsWithTheirCell) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Report> expected;
  };
  const std::vector<Case> cases = {
      {"a click",
       "\x1b[<0;5;4M\x1b[<0;5;4m",
       {{A::kPress, B::kLeft, 5, 4}, {A::kRelease, B::kLeft, 5, 4}}},
      {"a drag along a row",
       "\x1b[<0;5;4M\x1b[<32;7;4M\x1b[<32;9;4M\x1b[<0;9;4m",
       {{A::kPress, B::kLeft, 5, 4},
        {A::kDrag, B::kLeft, 7, 4},
        {A::kDrag, B::kLeft, 9, 4},
        {A::kRelease, B::kLeft, 9, 4}}},
      {"a right-click",
       "\x1b[<2;60;10M\x1b[<2;60;10m",
       {{A::kPress, B::kRight, 60, 10}, {A::kRelease, B::kRight, 60, 10}}},
      {"the wheel",
       "\x1b[<64;1;1M\x1b[<65;2;3M",
       {{A::kWheelUp, B::kNone, 1, 1}, {A::kWheelDown, B::kNone, 2, 3}}},
      {"a move with no button says nothing", "\x1b[<35;8;8M", {}},
      {"legacy reports: press, drag, release",
       "\x1b[M %$\x1b[M@&$\x1b[M#&$",
       {{A::kPress, B::kLeft, 5, 4}, {A::kDrag, B::kLeft, 6, 4}, {A::kRelease, B::kNone, 6, 4}}},
      {"a cut-off report is dropped, not typed", "\x1b[<0;5", {}},
  };
  for (const Case& c : cases) ExpectReports(Decoded(c.bytes, true), c.expected, c.what);

  // Without them asked for, the window kit's codes come as before.
  const std::vector<KeyEvent> codes = Decoded("\x1b[<0;5;4M", false);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].mouse, kMouseLeftButton);
  EXPECT_FALSE(codes[0].IsPointer());
}

TEST(PointerKeys, ShiftWithAnArrowIsNotedBesideThePlainKey) {
  const struct {
    const char* bytes;
    std::uint8_t scan;
    bool shift;
  } cases[] = {
      {"\x1b[1;2A", kScanUp, true},     {"\x1b[1;2D", kScanLeft, true},
      {"\x1b[1;6B", kScanDown, true},  // Shift+Ctrl
      {"\x1b[1;5C", kScanRight, false}, {"\x1b[A", kScanUp, false},
  };
  for (const auto& c : cases) {
    const std::vector<KeyEvent> events = Decoded(c.bytes, true);
    ASSERT_EQ(events.size(), 1u) << c.bytes + 1;
    EXPECT_EQ(events[0].ch, 0) << c.bytes + 1;
    EXPECT_EQ(events[0].scan, c.scan) << c.bytes + 1;
    EXPECT_EQ(events[0].shift, c.shift) << c.bytes + 1;
  }
}

TEST(PointerKeys, KeyScriptsNameTheNewKeysAndTheMouse) {
  std::vector<KeyEvent> keys;
  std::string error;
  ASSERT_TRUE(
      ParseKeyScript("<Shift-Up> <shift-right> <Ctrl-R> <LeftClick:5,4> <RightDrag:7,9> "
                     "<WheelDown:1,2>",
                     keys, error))
      << error;
  ASSERT_EQ(keys.size(), 7u);
  EXPECT_TRUE(keys[0].shift);
  EXPECT_EQ(keys[0].scan, kScanUp);
  EXPECT_EQ(keys[1].scan, kScanRight);
  EXPECT_EQ(keys[2].ch, 18);
  ExpectReports({keys.begin() + 3, keys.end()},
                {{A::kPress, B::kLeft, 5, 4},
                 {A::kRelease, B::kLeft, 5, 4},
                 {A::kDrag, B::kRight, 7, 9},
                 {A::kWheelDown, B::kNone, 1, 2}},
                "script");
  for (const char* bad : {"<LeftClick:5>", "<LeftClick:0,4>", "<LeftClick:5,4x>", "<Hover:5,4>",
                          "<LeftClick:99999,1>"}) {
    EXPECT_FALSE(ParseKeyScript(bad, keys, error)) << bad;
    EXPECT_NE(error.find("unknown key"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kf
