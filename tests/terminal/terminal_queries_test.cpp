#include <gtest/gtest.h>

#include "frontend/terminal/terminal_keyboard.h"
#include "frontend/terminal/terminal_quirks.h"

namespace kf {
namespace {

TEST(TerminalQueries, AskWhatTheChoiceNeedsWithTheDeviceAttributesLast) {
  struct Case {
    const char* term;
    GraphicsChoice graphics;
    std::string queries;
  } cases[] = {
      {"xterm", GraphicsChoice::kAuto,
       "\x1b[?1036$p\x1b[>q\x1b[16t\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c"},
      {"xterm", GraphicsChoice::kKitty,
       "\x1b[?1036$p\x1b[>q\x1b[16t\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c"},
      {"xterm", GraphicsChoice::kSixel, "\x1b[?1036$p\x1b[>q\x1b[16t\x1b[c"},
      {"xterm", GraphicsChoice::kText, "\x1b[?1036$p\x1b[c"},
      {"screen", GraphicsChoice::kAuto, "\x1b[?1036$p\x1b[>q\x1b[16t\x1b[c"},
      {"tmux-256color", GraphicsChoice::kAuto, "\x1b[?1036$p\x1b[>q\x1b[16t\x1b[c"},
      {"linux", GraphicsChoice::kAuto, "\x1b[?1036$p\x1b[>q\x1b[16t\x1b[c"},
      {"tmux-256color", GraphicsChoice::kKitty,
       "\x1b[?1036$p\x1b[>q\x1b[16t\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(static_cast<int>(c.graphics)));
    EXPECT_EQ(TerminalQueries(AnsiTerminalProfile(c.term), c.graphics), c.queries);
  }
}

TEST(TerminalQueries, AGraphicsChoiceIsOneOfFourWords) {
  GraphicsChoice choice = GraphicsChoice::kText;
  std::string error;
  const std::pair<const char*, GraphicsChoice> good[] = {
      {nullptr, GraphicsChoice::kAuto},  {"", GraphicsChoice::kAuto},
      {"auto", GraphicsChoice::kAuto},   {"sixel", GraphicsChoice::kSixel},
      {"kitty", GraphicsChoice::kKitty}, {"text", GraphicsChoice::kText}};
  for (const auto& [value, expected] : good) {
    EXPECT_TRUE(ParseGraphicsChoice(value, choice, error));
    EXPECT_EQ(choice, expected);
  }
  EXPECT_FALSE(ParseGraphicsChoice("Kitty", choice, error));
  EXPECT_EQ(error, "KF_GRAPHICS=Kitty is not one of auto, sixel, kitty and text");
}

TEST(TerminalQuirks, TheTerminalsNameAndVersionPickItsRow) {
  struct Case {
    const char* version;
    TerminalIdentity identity;
    bool reversed;
  } cases[] = {
      {"XTerm(379)", {"XTerm", {379}}, false},
      {"XTerm(369)", {"XTerm", {369}}, false},
      {"XTerm(368)", {"XTerm", {368}}, true},
      {"XTerm(354)", {"XTerm", {354}}, true},
      {"XTerm", {"XTerm", {}}, false},
      {"kitty(0.26.5)", {"kitty", {0, 26, 5}}, false},
      {"WezTerm 20230712-072601-f4abf8fd", {"WezTerm", {20230712, 72601}}, false},
      {"tmux 3.3a", {"tmux", {3, 3}}, false},
      {"xterm(300)", {"xterm", {300}}, false},
      {"", {"", {}}, false},
      {"XTerm(99999999999999999999999)", {"XTerm", {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const TerminalIdentity identity = IdentityFromVersion(c.version);
    EXPECT_EQ(identity, c.identity);
    const TerminalQuirks quirks = QuirksOf(identity);
    EXPECT_EQ(quirks.sixelDisplayModeReversed, c.reversed);
    EXPECT_EQ(SixelDisplayModeOn(quirks), c.reversed ? "\x1b[?80l" : "\x1b[?80h");
    EXPECT_EQ(SixelDisplayModeOff(quirks), c.reversed ? "\x1b[?80h" : "\x1b[?80l");
  }
}

}  // namespace
}  // namespace kf
