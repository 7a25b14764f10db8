#include "tools/paint/data_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace kf {
namespace {

// Hands out one byte per read, so every field meets the edge of the reader's buffer.
class TrickleByteSource : public ByteSource {
 public:
  explicit TrickleByteSource(std::string_view bytes) : inner_(bytes) {}
  std::size_t Read(std::uint8_t* to, std::size_t) override { return inner_.Read(to, 1); }

 private:
  MemoryByteSource inner_;
};

struct Expected {
  std::string command, text;
  std::vector<int> numbers;  // fg, bg, x1, y1, x2, y2
};

struct ReadResult {
  std::vector<Expected> records;
  bool endedInsideRecord = false;
};

ReadResult ReadAll(ByteSource& source) {
  ReadResult result;
  DataTableReader reader(source, "test table");
  DataTableRecord r;
  try {
    while (!reader.AtEnd()) {
      reader.ReadRecord(r);
      result.records.push_back({r.command, r.text, {r.fg, r.bg, r.x1, r.y1, r.x2, r.y2}});
    }
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code, kRtlDiskReadError);
    result.endedInsideRecord = true;
  }
  return result;
}

void ExpectRecords(const std::vector<Expected>& expected, const std::vector<Expected>& got) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].command, expected[i].command) << "record " << i;
    EXPECT_EQ(got[i].text, expected[i].text) << "record " << i;
    EXPECT_EQ(got[i].numbers, expected[i].numbers) << "record " << i;
  }
}

std::string Record(std::string_view command, std::string_view text, std::string_view numbers) {
  std::string record = "\"";
  record.append(command).append("\",\"").append(text).append("\",").append(numbers).append("\r\n");
  return record;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Expected> records;
  bool endedInsideRecord = false;
};

std::vector<Case> ReaderCases() {
  const std::string ab = Record("T", "a", "1,2,3,4,5,6");
  const std::string c300(300, 'c');
  return {
      {"empty file", "", {}},
      {"Ctrl-Z first", "\x1a" + ab, {}},
      {"Ctrl-Z where a record would begin ends the table",
       ab + "\x1a" + "junk",
       {{"T", "a", {1, 2, 3, 4, 5, 6}}}},
      {"Ctrl-Z inside fields is a character",
       Record("T\x1a", "a\x1a", "1,2,3,4,5,6"),
       {{"T\x1a", "a\x1a", {1, 2, 3, 4, 5, 6}}}},
      {"commas and CR LF inside a text",
       Record("E", "a,b\r\nc", "1,2,3,4,5,6"),
       {{"E", "a,b\r\nc", {1, 2, 3, 4, 5, 6}}}},
      {"blank after a comma is allowed, before a comma or the CR it is not",
       Record("T", "", "15, 1,3 ,4, 5,6 "),
       {{"T", "", {15, 1, 0, 4, 5, 0}}}},
      {"number forms",
       Record("T", "", "$1F,-3,+7,12a,70000,99999999999"),
       {{"T", "", {31, -3, 7, 0, 4464, 0}}}},
      {"more number forms",
       Record("T", "", ",$ffff,-$10,\t5,-2147483647,2147483648"),
       {{"T", "", {0, -1, -16, 0, 1, 0}}}},
      {"plain digits of every length up to nine",
       Record("T", "", "7,65,1234567,12345678,123456789,0000099"),
       {{"T", "", {7, 65, -10617, 24910, -13035, 99}}}},
      {"commas before the CR belong to the last number",
       Record("T", "", "1,2,3,4,5,6,7"),
       {{"T", "", {1, 2, 3, 4, 5, 0}}}},
      {"separators are taken by count, unseen",
       "xT\"yya\"z1,2,3,4,5,6\r?",
       {{"T", "a", {1, 2, 3, 4, 5, 6}}}},
      {"fields keep their first 255 characters",
       Record(c300, c300, std::string(254, ' ') + "12,2,3,4,5,6"),
       {{c300.substr(0, 255), c300.substr(0, 255), {1, 2, 3, 4, 5, 6}}}},
      {"other commands are read like any other",
       Record("t", "", "1,2,3,4,5,6") + Record("TT", "", "1,2,3,4,5,6") +
           Record("", "", "1,2,3,4,5,6"),
       {{"t", "", {1, 2, 3, 4, 5, 6}},
        {"TT", "", {1, 2, 3, 4, 5, 6}},
        {"", "", {1, 2, 3, 4, 5, 6}}}},
      {"an empty line between records puts the next one out of step",
       Record("T", "a", "1,1,1,1,1,1") + "\r\n" + Record("T", "b", "1,1,1,1,1,1") +
           Record("T", "c", "1,1,1,1,1,1"),
       {{"T", "a", {1, 1, 1, 1, 1, 1}},
        {"\n", ",", {0, 1, 1, 1, 1, 0}},
        {"T", "c", {1, 1, 1, 1, 1, 1}}}},
      {"lines ended by CR alone lose the first letter of each command",
       "\"T\",\"a\",1,1,1,1,1,1\r\"T\",\"b\",2,2,2,2,2,2\r\"T\",\"c\",3,3,3,3,3,3\r",
       {{"T", "a", {1, 1, 1, 1, 1, 1}},
        {"", "b", {2, 2, 2, 2, 2, 2}},
        {"", "c", {3, 3, 3, 3, 3, 3}}}},
      {"a missing LF at the very end is no failure",
       "\"S\",\"\",1,2,3,4,5,6\r",
       {{"S", "", {1, 2, 3, 4, 5, 6}}}},
      {"a table that ends inside a record fails",
       ab + "\"T\",\"b\",1,2",
       {{"T", "a", {1, 2, 3, 4, 5, 6}}},
       true},
      {"missing closing quote", "\"T\",\"never closed,1,2,3,4,5,6\r\n", {}, true},
      {"lines ended by LF alone never meet a CR",
       "\"T\",\"a\",1,2,3,4,5,6\n\"T\",\"b\",1,2,3,4,5,6\n",
       {},
       true},
      {"an empty line at the very end", ab + "\r\n", {{"T", "a", {1, 2, 3, 4, 5, 6}}}, true},
  };
}

TEST(DataTableReader, ReadsBytesIntoRecordsWhateverTheSizeOfEachRead) {
  for (const Case& c : ReaderCases()) {
    MemoryByteSource whole(c.bytes);
    TrickleByteSource trickle(c.bytes);
    for (ByteSource* source :
         {static_cast<ByteSource*>(&whole), static_cast<ByteSource*>(&trickle)}) {
      SCOPED_TRACE(c.name);
      const ReadResult got = ReadAll(*source);
      ExpectRecords(c.records, got.records);
      EXPECT_EQ(got.endedInsideRecord, c.endedInsideRecord);
    }
  }
}

TEST(DataTableReader, TheEndTestTakesNothing) {
  const std::string table = Record("D", "", "15,1,10,2,70,12");
  MemoryByteSource source(table);
  DataTableReader reader(source, "test table");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_FALSE(reader.AtEnd());
  DataTableRecord r;
  reader.ReadRecord(r);
  EXPECT_EQ(r.command, "D");
  EXPECT_EQ(r.x2, 70);
  EXPECT_TRUE(reader.AtEnd());
}

TEST(DataTableReader, ATableEndingInsideARecordIsReportedAsAReadError) {
  MemoryByteSource source("\"T\",\"a\",1");
  DataTableReader reader(source, "read of data table x.dat");
  DataTableRecord r;
  try {
    reader.ReadRecord(r);
    FAIL() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code, kRtlDiskReadError);
    EXPECT_EQ(error.place, "read of data table x.dat, which ends inside a record");
  }
}

}  // namespace
}  // namespace kf
