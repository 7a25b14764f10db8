#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "kits/crt/crt.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_file.h"
#include "platform/machine/scripted_machine.h"
#include "tests/support/temp_dir.h"
#include "tools/paint/tablepaint.h"

namespace kf {
namespace {

constexpr int kTallRows = 50;
constexpr std::uint8_t kScreenAttr = 0x5A;  // what keep-colours records must leave alone

std::string Record(std::string_view command, std::string_view text, std::string_view numbers) {
  std::string record = "\"";
  record.append(command).append("\",\"").append(text).append("\",").append(numbers).append("\r\n");
  return record;
}

// A VGA in the tall mode (rows 26 to 50 exist), every cell '.' in kScreenAttr.
struct TallScreen {
  explicit TallScreen(bool tall = true) {
    if (tall) Crt(sm.machine()).SelectFont8x8(true);
    for (int row = 0; row < sm.adapter().TextRows(); ++row)
      for (int col = 0; col < sm.adapter().Columns(); ++col)
        sm.adapter().PutCell(row, col, '.', kScreenAttr);
  }

  int Paint(const std::string& table) {
    return sm.Run([&](Machine& machine, const std::vector<std::string>&) {
      Crt crt(machine);
      crt.Start();
      MemoryByteSource source(table);
      PaintDataTable(crt, source, "test table");
    });
  }

  std::string Row(int row) const { return sm.RowText(row); }
  std::string Cells(int row, int col, int count) const {
    return sm.RowText(row).substr(col - 1, count);
  }

  ScriptedMachine sm;
};

std::string Dots(int count) { return std::string(count, '.'); }

TEST(Painter, TableRowsAreScreenRowsBelowTwentyFiveAndTextRunsOnToTheNextRow) {
  TallScreen s;
  ASSERT_EQ(s.sm.adapter().TextRows(), kTallRows);
  EXPECT_EQ(s.Paint(Record("T", "Hi", "14,1,5,1,0,0") + Record("T", "abcdef", "14,1,78,3,0,0")), 0);
  EXPECT_EQ(s.Cells(26, 4, 4), ".Hi.");
  EXPECT_EQ(s.sm.AttrAt(26, 5), 0x1E);
  EXPECT_EQ(s.Cells(28, 77, 4), ".abc");
  EXPECT_EQ(s.Cells(29, 1, 4), "def.");
  EXPECT_EQ(s.Row(25), Dots(80));
}

TEST(Painter, ColourRule) {
  struct Case {
    const char* name;
    std::string record;
    int row, col;
    char ch;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {"T with fg 0 keeps the screen's colours", Record("T", "A", "0,1,1,1,0,0"), 26, 1, 'A',
       kScreenAttr},
      {"T with bg 0 keeps the screen's colours", Record("T", "B", "4,0,2,1,0,0"), 26, 2, 'B',
       kScreenAttr},
      {"E keeps colours too", Record("E", "E", "0,0,0,2,0,0"), 27, 40, 'E', kScreenAttr},
      {"S keeps colours too", Record("S", "", "0,3,1,3,3,5"), 28, 1, '\xDA', kScreenAttr},
      {"D keeps colours too", Record("D", "", "7,0,5,3,7,5"), 30, 7, '\xBC', kScreenAttr},
      {"bright on blue", Record("T", "C", "14,1,1,6,0,0"), 31, 1, 'C', 0x1E},
      {"a bright background sets blink", Record("T", "D", "15,9,2,6,0,0"), 31, 2, 'D', 0x9F},
      {"D in colour", Record("D", "", "15,1,10,7,12,9"), 32, 10, '\xC9', 0x1F},
      {"C with 14 and 1 gives 30", Record("C", "", "14,1,1,10,3,10"), 35, 2, ' ', 30},
      {"C with a 0 gives 255", Record("C", "", "0,1,1,11,3,11"), 36, 3, ' ', 255},
      {"C takes bg AND 7, no blink", Record("C", "", "15,9,1,12,3,12"), 37, 1, ' ', 0x1F},
      {"C with fg above 15 sets blink", Record("C", "", "20,1,1,13,3,13"), 38, 1, ' ', 0x94},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TallScreen s;
    EXPECT_EQ(s.Paint(c.record), 0);
    EXPECT_EQ(static_cast<char>(s.sm.CharAt(c.row, c.col)), c.ch);
    EXPECT_EQ(s.sm.AttrAt(c.row, c.col), c.attr);
  }
}

TEST(Painter, CentredTextStartsAtFortyLessHalfItsLength) {
  TallScreen s;
  s.Paint(Record("E", "0123456789", "1,1,0,1,0,0") + Record("E", "0123456789A", "1,1,0,2,0,0") +
          Record("E", "x", "1,1,0,3,0,0") + Record("E", "", "1,1,0,4,0,0"));
  EXPECT_EQ(s.Cells(26, 34, 12), ".0123456789.");
  EXPECT_EQ(s.Cells(27, 34, 13), ".0123456789A.");
  EXPECT_EQ(s.Cells(28, 39, 3), ".x.");
  EXPECT_EQ(s.Row(29), Dots(80));
}

TEST(Painter, BoxesAndTheirDegenerateForms) {
  TallScreen s;
  s.Paint(Record("S", "", "7,1,2,1,6,4") + Record("D", "", "7,1,10,1,12,3") +
          Record("S", "", "7,1,20,1,20,4") + Record("S", "", "7,1,30,1,35,1") +
          Record("S", "", "7,1,45,1,41,3"));
  // Pieces are written as bytes of code page 437.
  EXPECT_EQ(s.Cells(26, 1, 7), ".\xDA\xC4\xC4\xC4\xBF.");
  EXPECT_EQ(s.Cells(27, 1, 7), ".\xB3...\xB3.");
  EXPECT_EQ(s.Cells(28, 1, 7), ".\xB3...\xB3.");
  EXPECT_EQ(s.Cells(29, 1, 7), ".\xC0\xC4\xC4\xC4\xD9.");
  EXPECT_EQ(s.Cells(26, 10, 3), "\xC9\xCD\xBB");
  EXPECT_EQ(s.Cells(27, 10, 3), "\xBA.\xBA");
  EXPECT_EQ(s.Cells(28, 10, 3), "\xC8\xCD\xBC");
  // x1 = x2: a vertical line, its top and bottom the right-hand corners written last.
  EXPECT_EQ(s.sm.CharAt(26, 20), 0xBF);
  EXPECT_EQ(s.sm.CharAt(27, 20), 0xB3);
  EXPECT_EQ(s.sm.CharAt(29, 20), 0xD9);
  // y1 = y2: a horizontal line between the bottom corners.
  EXPECT_EQ(s.Cells(26, 30, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  // x1 > x2: no horizontal piece, but the vertical pieces and all four corners.
  EXPECT_EQ(s.Cells(26, 41, 5), "\xBF...\xDA");
  EXPECT_EQ(s.Cells(27, 41, 5), "\xB3...\xB3");
  EXPECT_EQ(s.Cells(28, 41, 5), "\xD9...\xC0");
}

TEST(Painter, ClearAreaFillsItsRectangleAndGivesBackTheWholeScreen) {
  TallScreen s;
  s.Paint(Record("C", "", "14,1,3,1,5,2") + Record("T", "after", "0,0,1,10,0,0"));
  EXPECT_EQ(s.Cells(26, 1, 6), "..   .");
  EXPECT_EQ(s.Cells(27, 1, 6), "..   .");
  EXPECT_EQ(s.sm.AttrAt(27, 5), 30);
  EXPECT_EQ(s.Row(28), Dots(80));
  // The cursor is left at the top left of the screen.
  EXPECT_EQ(s.sm.adapter().CursorRow(), 0);
  EXPECT_EQ(s.sm.adapter().CursorCol(), 0);
  EXPECT_EQ(s.Cells(35, 1, 5), "after");
}

TEST(Painter, ClearAreaThatDoesNotFitClearsTheWholeScreen) {
  struct Case {
    const char* name;
    bool tall;
    std::string record;
  };
  const Case cases[] = {
      {"rows 26 and below on a 25-line screen", false, Record("C", "", "14,1,1,1,10,2")},
      {"past the last column", true, Record("C", "", "14,1,70,1,81,2")},
      {"inverted", true, Record("C", "", "14,1,10,1,5,2")},
      {"a 0 coordinate", true, Record("C", "", "14,1,0,1,5,2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TallScreen s(c.tall);
    s.Paint(c.record);
    const int rows = s.sm.adapter().TextRows();
    EXPECT_EQ(s.Row(1), std::string(80, ' '));
    EXPECT_EQ(s.Row(rows), std::string(80, ' '));
    EXPECT_EQ(s.sm.AttrAt(rows, 80), 30);
  }
}

TEST(Painter, OnlyTheFiveCommandsActComparedWholeAndWithCase) {
  TallScreen s;
  s.Paint(Record("t", "x", "14,1,1,1,0,0") + Record("TT", "x", "14,1,1,1,0,0") +
          Record("", "x", "14,1,1,1,0,0") + Record("T ", "x", "14,1,1,1,0,0") +
          Record("c", "", "14,1,1,1,9,9"));
  for (int row = 1; row <= kTallRows; ++row) EXPECT_EQ(s.Row(row), Dots(80)) << row;
}

TEST(Painter, CellsOutsideTheScreenAreDropped) {
  TallScreen s;
  AdapterState& state = s.sm.state();
  constexpr std::size_t kScreenBytes = 80 * kTallRows * 2;
  for (std::size_t i = kScreenBytes; i < kTextMemorySize; ++i) state.text[i] = 0xA5;
  const std::string long255(255, 'L');
  s.Paint(Record("T", "below", "14,1,1,26,0,0") +       // row 51
          Record("T", "wraps off", "14,1,76,25,0,0") +  // the last cell and beyond
          Record("E", long255, "14,1,0,-24,0,0") +      // starts 88 cells before row 1
          Record("T", "above", "14,1,1,-30,0,0") +      // row -5
          Record("D", "", "14,1,-32768,-32768,32767,32767") +
          Record("T", "far", "14,1,32767,32000,0,0"));
  for (std::size_t i = kScreenBytes; i < kTextMemorySize; ++i) ASSERT_EQ(state.text[i], 0xA5) << i;
  EXPECT_EQ(s.Cells(50, 75, 6), ".wraps");
  // Of the 255 characters the last 167 reach the screen, from its first cell on.
  EXPECT_EQ(s.Row(1), std::string(80, 'L'));
  EXPECT_EQ(s.Row(2), std::string(80, 'L'));
  EXPECT_EQ(s.Cells(3, 1, 8), "LLLLLLL.");
}

// Records are painted under the card's lock, held across many of them; it is free whenever
// the table is read (a read from a pipe may wait for long) and once the table is painted.
TEST(Painter, TheCardIsFreeWheneverTheTableIsRead) {
  TallScreen s;
  CardLock lock(s.sm.state());
  s.sm.machine().adapter = Adapter(s.sm.state(), &lock);
  struct PipeLikeSource : ByteSource {
    PipeLikeSource(std::string_view bytes, const AdapterState& card) : table(bytes), state(card) {}
    std::size_t Read(std::uint8_t* to, std::size_t) override {
      ++reads;
      if (state.lockWord != 0) ++readsWhileHeld;
      return table.Read(to, 7);
    }
    MemoryByteSource table;
    const AdapterState& state;
    int reads = 0, readsWhileHeld = 0;
  };
  std::string table;
  for (int i = 0; i < 40; ++i) table += Record("T", 'n' + std::to_string(i), "14,1,1,1,0,0");
  PipeLikeSource source(table, s.sm.state());
  s.sm.Run([&](Machine& machine, const std::vector<std::string>&) {
    Crt crt(machine);
    crt.Start();
    PaintDataTable(crt, source, "test table");
  });
  EXPECT_EQ(s.Cells(26, 1, 4), "n39.");
  EXPECT_GT(source.reads, 40);
  EXPECT_EQ(source.readsWhileHeld, 0);
  EXPECT_EQ(s.sm.state().lockWord, 0u);
}

// Runs the program on a real file, as the front end would.
class TablepaintOnFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    return temp_.Write(name, bytes);
  }

  test::TempDir temp_{"tablepaint-test"};
  const std::string dir_ = temp_.String();
};

TEST_F(TablepaintOnFile, ATableOfOtherCommandsPaintsNothingAndIsErased) {
  TallScreen s;
  const std::string path =
      Write("other.dat", Record("X", "x", "14,1,1,1,0,0") + Record("t", "", "1,1,1,1,1,1"));
  EXPECT_EQ(s.sm.Run(TablepaintMain, {path}), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  for (int row = 1; row <= kTallRows; ++row) EXPECT_EQ(s.Row(row), Dots(80)) << row;
}

TEST_F(TablepaintOnFile, ATableEndingInsideARecordIsKeptAndItsLastRecordNotDrawn) {
  TallScreen s;
  const std::string path =
      Write("cut.dat", Record("T", "ok", "14,1,1,1,0,0") + "\"T\",\"no\",14,1,5,1,0,0");
  EXPECT_EQ(s.sm.Run(TablepaintMain, {path}), kRtlDiskReadError);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(s.Cells(26, 1, 8), "ok......");
  EXPECT_EQ(s.sm.host.console,
            "Runtime error 100 at read of data table " + path + ", which ends inside a record.\n");
}

TEST_F(TablepaintOnFile, AMissingTableIsReportedAtTheCursorAndNothingIsTouched) {
  ScriptedMachine sm;
  const std::string path = dir_ + "/none.dat";
  EXPECT_EQ(sm.Run(TablepaintMain, {path, "ignored"}), 0);
  const std::string message = "ERROR: Data table " + path + " not found.";
  EXPECT_EQ(sm.host.output, message + "\r\n");
  EXPECT_EQ(sm.RowText(1).substr(0, message.size()), message);
  EXPECT_EQ(sm.adapter().CursorRow(), 1);
  EXPECT_EQ(sm.adapter().CursorCol(), 0);
}

TEST_F(TablepaintOnFile, TheNameIsUsedWholeSoOnlyTheNamedFileIsErased) {
  TallScreen s;
  const std::string longName(100, 'n');
  const std::string path = Write(longName, Record("T", "long", "14,1,1,1,0,0"));
  const std::string cut = Write(path.substr(dir_.size() + 1, 79 - dir_.size() - 1), "keep");
  ASSERT_EQ(path.substr(0, 79), cut);
  EXPECT_EQ(s.sm.Run(TablepaintMain, {path}), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::exists(cut));
  EXPECT_EQ(s.Cells(26, 1, 4), "long");
}

// Just before the erase, the name must still name the regular file that was opened and read.
TEST_F(TablepaintOnFile, OnlyTheRegularFileThatWasReadIsErased) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& dir)> openedAs;  // the name the table is opened by
    std::function<void(const std::string& name)> meanwhile;       // what happens while it paints
    EraseRefusal refusal;
  };
  auto table = [](const std::string& path) {
    std::ofstream(path) << Record("T", "x", "1,1,1,1,0,0");
    return path;
  };
  const Case cases[] = {
      {"the same file", [&](const std::string& d) { return table(d + "/a.dat"); },
       [](const std::string&) {}, EraseRefusal::kNone},
      {"another table renamed over the name",
       [&](const std::string& d) { return table(d + "/b.dat"); },
       [&](const std::string& n) { std::filesystem::rename(table(n + ".new"), n); },
       EraseRefusal::kReplaced},
      {"a directory put in its place", [&](const std::string& d) { return table(d + "/c.dat"); },
       [](const std::string& n) {
         std::filesystem::remove(n);
         std::filesystem::create_directory(n);
       },
       EraseRefusal::kReplaced},
      {"a symbolic link to the table",
       [&](const std::string& d) {
         std::filesystem::create_symlink(table(d + "/target.dat"), d + "/link.dat");
         return d + "/link.dat";
       },
       [](const std::string&) {}, EraseRefusal::kSymbolicLink},
      {"a FIFO",
       [](const std::string& d) {
         EXPECT_EQ(mkfifo((d + "/f.fifo").c_str(), 0600), 0);
         return d + "/f.fifo";
       },
       [](const std::string&) {}, EraseRefusal::kNotRegular},
      {"gone: the erase itself reports it",
       [&](const std::string& d) { return table(d + "/gone.dat"); },
       [](const std::string& n) { std::filesystem::remove(n); }, EraseRefusal::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.openedAs(dir_);
    DosFile file;
    // Read and write, so that opening a FIFO does not wait for a writer.
    ASSERT_EQ(file.Open(name, DosAccess::kReadWrite), kDosOk);
    const FileIdentity opened = file.Identity();
    c.meanwhile(name);
    EXPECT_EQ(file.Close(), kDosOk);
    EXPECT_EQ(CheckStillNames(name, opened), c.refusal);
  }
}

TEST_F(TablepaintOnFile, ATableThatIsNotErasedIsKeptAndTheScreenSaysWhy) {
  TallScreen s;
  const std::string target = Write("target.dat", Record("T", "linked", "14,1,1,1,0,0"));
  const std::string link = dir_ + "/link.dat";
  std::filesystem::create_symlink(target, link);
  EXPECT_EQ(s.sm.Run(TablepaintMain, {link}), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(s.Cells(26, 1, 6), "linked");
  EXPECT_NE(s.sm.host.output.find("Data table " + link +
                                  " is not erased: the name is a symbolic link.\r\n"),
            std::string::npos)
      << s.sm.host.output;
}

}  // namespace
}  // namespace kf
