#include "platform/dos/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos/dos_file.h"
#include "tests/support/temp_dir.h"

namespace kf {
namespace {

TEST(ConvertNumber, FollowsTheRunTimeConversion) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"256", true, 256},
      {"300", true, 300},
      {"-1", true, -1},
      {"$41", true, 65},
      {"$1A", true, 26},
      {"$1a", true, 26},
      {"+7", true, 7},
      {"  12", true, 12},
      {"2147483647", true, 2147483647},
      {"$FFFFFFFF", true, -1},
      {"-$10", true, -16},
      {"65x", false, 0},
      {"2147483648", false, 0},
      {"-2147483648", false, 0},
      {"$", false, 0},
      {"-", false, 0},
      {"", false, 0},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"$100000000", false, 0},
      {"\t5", false, 0},
      {"0x10", false, 0},
      {"$G", false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = 99;
    EXPECT_EQ(ConvertNumber(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(ConvertNumber, LowEightBitsAsTheToolsUseThem) {
  struct Case {
    const char* text;
    std::uint8_t byte;
  };
  for (const Case& c : {Case{"256", 0}, Case{"300", 44}, Case{"-1", 255}, Case{"$41", 65},
                        Case{"65x", 0}, Case{"321", 65}, Case{"$1A", 26}, Case{"2147483648", 0},
                        Case{"+7", 7}, Case{"$", 0}, Case{"-", 0}}) {
    std::int32_t value = 0;
    ConvertNumber(c.text, value);
    EXPECT_EQ(static_cast<std::uint8_t>(value), c.byte) << c.text;
  }
}

TEST(RunTimeError, ReportHasThreeDigitsAndStatusIsModulo256) {
  const RunTimeError error{100, "read of font file a.fnt"};
  EXPECT_EQ(RunTimeErrorReport(error), "Runtime error 100 at read of font file a.fnt.\n");
  EXPECT_EQ(RunTimeErrorReport({2, "x"}), "Runtime error 002 at x.\n");
  EXPECT_EQ(RunTimeErrorStatus({300, "x"}), 44);
}

class DosFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    return temp_.Write(name, bytes, mode);
  }
  test::TempDir temp_{"kf-dos"};
  const std::string dir_ = temp_.String();
};

TEST_F(DosFiles, ReadOnlyFilesRefuseWritingAndErasingEvenForRoot) {
  const std::string path = Write("ro.fnt", "abc", 0444);
  DosFile file;
  EXPECT_EQ(file.Open(path, DosAccess::kReadWrite), kDosAccessDenied);
  EXPECT_EQ(file.Open(path, DosAccess::kRead), kDosOk);
  EXPECT_EQ(file.Close(), kDosOk);
  EXPECT_EQ(file.Create(path), kDosAccessDenied);
  EXPECT_EQ(DosFile::Erase(path), kDosAccessDenied);
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
}

TEST_F(DosFiles, OpenErrorsMapToDosNumbers) {
  DosFile file;
  EXPECT_EQ(file.Open(dir_ + "/none.fnt", DosAccess::kRead), kDosFileNotFound);
  EXPECT_EQ(file.Open(dir_ + "/nodir/none.fnt", DosAccess::kRead), kDosPathNotFound);
  EXPECT_EQ(file.Open(dir_, DosAccess::kReadWrite), kDosAccessDenied);
  EXPECT_EQ(DosFile::Erase(dir_ + "/none"), kDosFileNotFound);
  EXPECT_EQ(DosFile::Erase(dir_), kDosAccessDenied);
}

TEST_F(DosFiles, FixedRecordReadsShortWith100AndBytesStreamToTheEnd) {
  const std::string path = Write("short", std::string(4095, 'x'));
  DosFile file;
  ASSERT_EQ(file.Open(path, DosAccess::kRead), kDosOk);
  std::string buffer(4096, '\0');
  EXPECT_EQ(file.ReadRecord(buffer.data(), buffer.size()), kRtlDiskReadError);
  ASSERT_EQ(file.Open(path, DosAccess::kRead), kDosOk);
  std::size_t count = 0, got = 0;
  while (file.ReadBlock(buffer.data(), 1000, got) == kDosOk && got > 0) count += got;
  EXPECT_EQ(count, 4095u);
  EXPECT_EQ(file.ReadBlock(buffer.data(), 1000, got), kDosOk);
  EXPECT_EQ(got, 0u);
}

TEST(DosFile, WriteToAFullDiskIsAShortWrite) {
  DosFile file;
  ASSERT_EQ(file.Open("/dev/full", DosAccess::kWrite), kDosOk);
  const std::string bytes(4096, 'x');
  EXPECT_EQ(file.WriteRecord(bytes.data(), bytes.size()), kRtlDiskWriteError);
}

}  // namespace
}  // namespace kf
