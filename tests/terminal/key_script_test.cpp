#include "frontend/host/key_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "frontend/terminal/bios_keys.h"
#include "tests/terminal/key_events.h"

namespace kf {
namespace {

std::vector<KeyEvent> Keys(std::string_view text) {
  std::vector<KeyEvent> keys;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, keys, error)) << text << ": " << error;
  return keys;
}

KeyEvent Char(char c) { return CharKey(static_cast<std::uint8_t>(c)); }

TEST(KeyScript, TypesWordsAndQuotedTextsAndNamedKeys) {
  struct Case {
    const char* text;
    std::vector<KeyEvent> keys;
  };
  const Case cases[] = {
      {"Q y 65", {Char('Q'), Char('y'), Char('6'), Char('5')}},
      {"  Q\n\n\ty \r\n", {Char('Q'), Char('y')}},
      {"\" \"", {KeyEvent::Char(32, 57)}},
      {"\"my font.fnt\"",
       {Char('m'), Char('y'), Char(' '), Char('f'), Char('o'), Char('n'), Char('t'), Char('.'),
        Char('f'), Char('n'), Char('t')}},
      {"\"\"", {}},
      {"a\"b", {Char('a'), Char('"'), Char('b')}},
      {"<Up> <Down> <Left> <Right>", {Ext(72), Ext(80), Ext(75), Ext(77)}},
      {"<PgUp> <PgDn> <Home> <End> <Ins> <Del>",
       {Ext(73), Ext(81), Ext(71), Ext(79), Ext(82), Ext(83)}},
      {"<Esc> <Enter> <Tab> <Backspace> <Space>",
       {KeyEvent::Char(27, 1), KeyEvent::Char(13, 28), KeyEvent::Char(9, 15), KeyEvent::Char(8, 14),
        KeyEvent::Char(32, 57)}},
      {"<F1> <F10> <Alt-A> <Alt-Z> <alt-d>", {Ext(59), Ext(68), Ext(30), Ext(44), Ext(32)}},
      {"<Ctrl-C>", {KeyEvent::Break()}},
      {"\"é░\" €",
       {KeyEvent::Typed(U'é', 130), KeyEvent::Typed(U'░', 176), KeyEvent::Typed(U'€', 0)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.text), c.keys) << c.text;
}

TEST(KeyScript, NamesTheLineAndTokenOfABadOne) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"a\n<Up>\n<Fo>", "line 3: unknown key <Fo> (the names are Up Down"},
      {"<F11>", "line 1: unknown key <F11>"},
      {"<Alt-1>", "line 1: unknown key <Alt-1>"},
      {"<Up", "line 1: the key name <Up must be written <Name>"},
      {"<>", "line 1: the key name <> must be written <Name>"},
      {"x\n\"open", "line 2: the quoted text \"open has no closing quote"},
      {"\"two\nlines\"", "line 1: the quoted text \"two has no closing quote"},
      {"\"a\"b", "line 1: a blank must follow the closing quote of \"a\""},
      {"\"a\xc2\x85\"", "line 1: the token \"a\xc2\x85\" holds a character no key types"},
      {"a\x01", "line 1: the token a\x01 holds a character no key types"},
      {"\xff", "line 1: the token \xff holds a character no key types"},
  };
  for (const Case& c : cases) {
    std::vector<KeyEvent> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.text, keys, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
  }
}

TEST(KeyScript, LoadNamesTheFileInItsErrors) {
  std::vector<KeyEvent> keys;
  std::string error;
  EXPECT_FALSE(LoadKeyScript("/nonexistent/keys", keys, error));
  EXPECT_EQ(error, "cannot read the KF_KEYS file /nonexistent/keys: No such file or directory");
  EXPECT_FALSE(LoadKeyScript("/", keys, error));
  EXPECT_EQ(error.rfind("cannot read the KF_KEYS file /: ", 0), 0u) << error;

  char path[] = "/tmp/kf-keys-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "<Up> Q\n<Nope>\n";
  EXPECT_FALSE(LoadKeyScript(path, keys, error));
  EXPECT_EQ(error.rfind(std::string("KF_KEYS file ") + path + ", line 2: unknown key <Nope>", 0),
            0u)
      << error;
  std::ofstream(path) << "<Up> Q\n";
  EXPECT_TRUE(LoadKeyScript(path, keys, error));
  EXPECT_EQ(keys, (std::vector<KeyEvent>{Ext(72), Char('Q')}));
  std::remove(path);
}

TEST(ScriptedKeyboard, GivesAScriptsKeysInOrderThenRunsOut) {
  ScriptedKeyboard keyboard(ScriptedKeyboard::Typing::kOnDemand, {Char('a'), Ext(72)});
  EXPECT_TRUE(keyboard.KeyPressed());
  keyboard.Flush();  // nothing is typed ahead of a script
  EXPECT_EQ(keyboard.ReadKey(), Char('a'));
  EXPECT_EQ(keyboard.ReadKey(), Ext(72));
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_THROW(keyboard.ReadKey(), KeyScriptExhausted);
}

}  // namespace
}  // namespace kf
