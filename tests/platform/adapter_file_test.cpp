#include "platform/adapterfile/adapter_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/adapter/adapter.h"
#include "tests/support/temp_dir.h"

namespace kf {
namespace {

class AdapterFile : public ::testing::Test {
 protected:
  std::unique_ptr<MappedAdapter> Open() { return MappedAdapter::Open(path_, warnings_, error_); }
  test::TempDir temp_{"kf-adapter"};
  std::string dir_ = temp_.String(), path_ = temp_.File("adapter"), error_;
  std::ostringstream warnings_;
};

TEST_F(AdapterFile, AMissingFileIsCreatedPrivateAsAFreshVga) {
  auto mapped = Open();
  ASSERT_TRUE(mapped) << error_;
  Adapter a(mapped->State());
  EXPECT_EQ(a.Kind(), AdapterKind::kVga);
  EXPECT_EQ(a.VideoMode(), 3);
  EXPECT_TRUE(warnings_.str().empty());
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AdapterFile, StateOutlivesTheMappingAndIsSharedBetweenMappings) {
  {
    auto first = Open();
    auto second = Open();
    ASSERT_TRUE(first && second);
    Adapter(first->State()).PutCell(3, 4, 'K', 0x1E);
    EXPECT_EQ(Adapter(second->State()).CharAt(3, 4), 'K');
  }
  auto again = Open();
  ASSERT_TRUE(again);
  EXPECT_EQ(Adapter(again->State()).AttrAt(3, 4), 0x1E);
}

TEST_F(AdapterFile, AnInvalidFileIsReplacedByAFreshAdapterWithAMessage) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string wrongMagic(sizeof(AdapterState), '\0');
  const Case cases[] = {{"empty-ish", "x"},
                        {"truncated", std::string(1000, 'K')},
                        {"wrong magic", wrongMagic},
                        {"too long", std::string(sizeof(AdapterState) + 5, 'A')}};
  for (const Case& c : cases) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.bytes;
    chmod(path_.c_str(), 0600);
    warnings_.str("");
    auto mapped = Open();
    ASSERT_TRUE(mapped) << c.what << ": " << error_;
    EXPECT_NE(warnings_.str().find("starting a freshly powered VGA"), std::string::npos) << c.what;
    EXPECT_EQ(ValidateAdapterState(mapped->State()), "") << c.what;
    EXPECT_EQ(Adapter(mapped->State()).CharAt(0, 0), ' ');
  }
}

TEST_F(AdapterFile, RefusesASymbolicLinkAndAFileOthersCouldHavePlanted) {
  const std::string target = dir_ + "/elsewhere";
  std::ofstream(target) << "do not touch";
  ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
  EXPECT_FALSE(Open());
  EXPECT_NE(error_.find("symbolic link"), std::string::npos);
  std::ifstream in(target);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "do not touch");

  unlink(path_.c_str());
  { auto created = Open(); }
  chmod(path_.c_str(), 0666);
  EXPECT_FALSE(Open());
  EXPECT_NE(error_.find("refusing"), std::string::npos);

  if (geteuid() == 0) {  // only root can hand a file to another user
    chmod(path_.c_str(), 0600);
    ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(Open());
    EXPECT_NE(error_.find("another user"), std::string::npos);
  }
}

TEST_F(AdapterFile, DefaultLocationIsAPrivateDirectory) {
  const std::string runtime = dir_ + "/run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  unsetenv("KF_ADAPTER");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string error;
  EXPECT_EQ(AdapterFilePath(error), runtime + "/kfont/adapter");
  struct stat st {};
  ASSERT_EQ(stat((runtime + "/kfont").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  chmod((runtime + "/kfont").c_str(), 0777);  // a directory others can write to is no place for it
  EXPECT_EQ(AdapterFilePath(error), "");
  EXPECT_NE(error.find("private"), std::string::npos);

  setenv("KF_ADAPTER", path_.c_str(), 1);
  EXPECT_EQ(AdapterFilePath(error), path_);
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kf
