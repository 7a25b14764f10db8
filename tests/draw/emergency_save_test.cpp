// The copy of unsaved work: beside its file, under the first free name, never over a file or
// through a link that is there.
#include "draw/emergency_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace kf {
namespace {

TEST(EmergencySave, TakesTheFirstFreeNameAndNeverWritesOverOrThroughWhatIsThere) {
  test::TempDir dir;
  const std::string font = dir.File("f.psf");
  const std::string outside = dir.Write("outside", "keep");
  std::filesystem::create_symlink(outside, dir.File("f.psf.save.1"));
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  std::string written, reason;
  ASSERT_TRUE(WriteBesideFile(font, bytes, written, reason)) << reason;
  EXPECT_EQ(written, font + ".save");
  ASSERT_TRUE(WriteBesideFile(font, {4}, written, reason)) << reason;
  EXPECT_EQ(written, font + ".save.2") << "the link is a name taken";
  EXPECT_EQ(test::ReadBytes(outside), "keep");
  EXPECT_EQ(test::ReadBytes(font + ".save"), "\x01\x02\x03");
  EXPECT_EQ(std::filesystem::status(written).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  const bool nameless = WriteBesideFile("", bytes, written, reason);
  std::filesystem::current_path(before);
  ASSERT_TRUE(nameless) << reason;
  EXPECT_EQ(written, "kfdraw.save") << "in the working folder";
  EXPECT_TRUE(std::filesystem::exists(dir.File("kfdraw.save")));

  EXPECT_FALSE(WriteBesideFile(dir.File("no/such/f.psf"), bytes, written, reason));
  EXPECT_FALSE(reason.empty());
}

TEST(EmergencySave, TheCopyIsInTheFontsOwnFormatAndAPcfOneIsBdf) {
  struct Case {
    const char* path;
    std::string starts;
    bool asBdf;
  };
  const Case cases[] = {
      {"/usr/share/consolefonts/Uni2-VGA16.psf.gz", "\x1f\x8b", false},
      {"/usr/share/fonts/X11/misc/8x13.pcf.gz", "STARTFONT", true},
  };
  for (const Case& c : cases) {
    if (!std::filesystem::exists(c.path)) GTEST_SKIP() << c.path << " is not installed";
    GlyphFont font;
    FontOrigin origin;
    std::string error;
    ASSERT_EQ(OpenDrawFont(c.path, 0, font, origin, error), OpenResult::kOpened) << error;
    font.glyphs[65][0] ^= 0x80;
    std::vector<std::uint8_t> bytes;
    bool asBdf = !c.asBdf;
    ASSERT_TRUE(EncodeForCopy(font, origin, bytes, error, asBdf)) << c.path << ": " << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(c.starts.size())),
              c.starts)
        << c.path;
    EXPECT_EQ(asBdf, c.asBdf) << c.path;
  }
}

}  // namespace
}  // namespace kf
