#include "tools/paint/tablepaint.h"

#include <cstdint>
#include <string_view>

#include "platform/common/text_screen.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_file.h"

namespace kf {
namespace {

std::int16_t Add16(std::int16_t a, int b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(a + b));
}

std::uint8_t Low8(std::int16_t value) { return static_cast<std::uint8_t>(value); }

// Both colours non-zero give bg * 16 + fg; otherwise the record keeps the screen's colours.
std::int16_t DeriveAttribute(DataTableRecord& record) {
  if (record.fg != 0 && record.bg != 0)
    return Add16(static_cast<std::int16_t>(record.bg * 16), record.fg);
  record.fg = record.bg = kKeepColours;
  return kKeepColours;
}

void Put(Crt& crt, std::string_view text, int row, int col, std::int16_t attr) {
  if (attr == kKeepColours)
    crt.FastWriteKeepColours(text, row, col);
  else
    crt.FastWrite(text, row, col, Low8(attr));
}

int CentredColumn(std::string_view text) {
  return kCentreColumn - static_cast<int>(text.size() / 2);
}

// The edges across are written as one run each (the cells of a run follow one another, as
// those of single pieces would); the sides and then the corners go on top of them.
void PaintBox(Crt& crt, const DataTableRecord& r, const BoxChars& box, std::int16_t attr) {
  auto piece = [&](std::uint8_t ch, int row, int col) {
    const char c = static_cast<char>(ch);
    Put(crt, std::string_view(&c, 1), row, col, attr);
  };
  // Sides within the screen's width never reach the top or bottom row, so there the corners
  // can go in the runs across.
  const bool sidesInWidth = r.x1 >= 1 && r.x1 < r.x2 && r.x2 <= crt.ScreenColumns();
  const int first = Add16(r.x1, 1), last = Add16(r.x2, -1);
  if (sidesInWidth && r.y1 < r.y2) {
    std::string edge(static_cast<std::size_t>(r.x2 - r.x1 + 1), static_cast<char>(box.across));
    edge.front() = static_cast<char>(box.topLeft);
    edge.back() = static_cast<char>(box.topRight);
    Put(crt, edge, r.y1, r.x1, attr);
    edge.front() = static_cast<char>(box.bottomLeft);
    edge.back() = static_cast<char>(box.bottomRight);
    Put(crt, edge, r.y2, r.x1, attr);
  } else if (first <= last) {
    const std::string across(static_cast<std::size_t>(last - first + 1),
                             static_cast<char>(box.across));
    Put(crt, across, r.y1, first, attr);
    Put(crt, across, r.y2, first, attr);
  }
  for (int row = Add16(r.y1, 1); row <= Add16(r.y2, -1); ++row) {
    piece(box.side, row, r.x1);
    piece(box.side, row, r.x2);
  }
  if (sidesInWidth && r.y1 < r.y2) return;
  piece(box.topLeft, r.y1, r.x1);
  piece(box.topRight, r.y1, r.x2);
  piece(box.bottomLeft, r.y2, r.x1);
  piece(box.bottomRight, r.y2, r.x2);
}

// A rectangle that does not fit the screen is refused by the window, so the whole screen is
// cleared; the window is the whole screen again afterwards.
void ClearArea(Crt& crt, const DataTableRecord& r) {
  crt.Window(Low8(r.x1), Low8(r.y1), Low8(r.x2), Low8(r.y2));
  crt.TextBackground(Low8(r.bg));
  crt.TextColor(Low8(r.fg));
  crt.ClrScr();
  crt.Window(1, 1, crt.ScreenColumns(), crt.ScreenRows());
}

const char* WhyNotErased(EraseRefusal refusal) {
  switch (refusal) {
    case EraseRefusal::kNotRegular:
      return "it is not a regular file";
    case EraseRefusal::kSymbolicLink:
      return "the name is a symbolic link";
    case EraseRefusal::kReplaced:
      return "the name was given to another file while it was painted";
    case EraseRefusal::kNone:
      break;
  }
  return nullptr;
}

std::string TablePlace(const std::string& name) {
  return name.empty() ? "data table on standard input" : "data table " + name;
}

// The card's lock over a run of records, taken at the first and let go on demand.
class HeldAcrossRecords {
 public:
  explicit HeldAcrossRecords(CardLock* lock) : lock_(lock) {}
  ~HeldAcrossRecords() { LetGo(); }
  HeldAcrossRecords(const HeldAcrossRecords&) = delete;
  HeldAcrossRecords& operator=(const HeldAcrossRecords&) = delete;

  void Take() {
    if (held_ || lock_ == nullptr) return;
    lock_->Acquire();
    held_ = true;
    records_ = 0;
  }
  void RecordDone() {
    if (++records_ >= kRecordsPerHold) LetGo();
  }
  void LetGo() {
    if (!held_) return;
    held_ = false;
    lock_->Release();
  }

 private:
  CardLock* lock_;
  bool held_ = false;
  int records_ = 0;
};

// The table's bytes, read with the card's lock let go.
class ReadWithCardFree : public ByteSource {
 public:
  ReadWithCardFree(ByteSource& table, HeldAcrossRecords& card) : table_(table), card_(card) {}
  std::size_t Read(std::uint8_t* to, std::size_t size) override {
    card_.LetGo();
    return table_.Read(to, size);
  }

 private:
  ByteSource& table_;
  HeldAcrossRecords& card_;
};

}  // namespace

void PaintRecord(Crt& crt, DataTableRecord& record) {
  CardAccess whole(crt.adapter());  // a box is one write as other programs see it
  const std::int16_t attr = DeriveAttribute(record);
  record.y1 = Add16(record.y1, kTableRowOffset);
  record.y2 = Add16(record.y2, kTableRowOffset);
  // The commands are one letter each, compared whole and with case.
  if (record.command.size != 1) return;
  switch (record.command.chars[0]) {
    case 'T':
      Put(crt, record.text, record.y1, record.x1, attr);
      break;
    case 'E':
      Put(crt, record.text, record.y1, CentredColumn(record.text), attr);
      break;
    case 'S':
      PaintBox(crt, record, kBoxSingle, attr);
      break;
    case 'D':
      PaintBox(crt, record, kBoxDouble, attr);
      break;
    case 'C':
      ClearArea(crt, record);
      break;
    default:
      break;
  }
}

void PaintDataTable(Crt& crt, ByteSource& table, const std::string& place) {
  HeldAcrossRecords card(crt.adapter().Lock());
  ReadWithCardFree source(table, card);
  DataTableReader reader(source, place);
  DataTableRecord record;
  while (!reader.AtEnd()) {
    reader.ReadRecord(record);
    card.Take();
    PaintRecord(crt, record);
    card.RecordDone();
  }
}

void TablepaintMain(Machine& machine, const std::vector<std::string>& args) {
  Crt crt(machine);
  crt.Start();
  // The name is used whole, so the file erased at the end is the one named and no other.
  const std::string name = args.empty() ? std::string() : args[0];
  DosFile file;
  if (file.Open(name, DosAccess::kRead) != kDosOk) {
    crt.WriteLn("ERROR: Data table " + name + " not found.");
    return;
  }
  const std::string place = TablePlace(name);
  FileByteSource source(file, "read of " + place);
  PaintDataTable(crt, source, "read of " + place);
  const FileIdentity painted = file.Identity();
  if (const int error = file.Close(); error != kDosOk) RunError(error, "close of " + place);
  // Only the regular file that was painted is erased: never a device or a FIFO, nor a table
  // put in its place meanwhile, which is still to be painted.
  if (!name.empty()) {
    if (const char* why = WhyNotErased(CheckStillNames(name, painted))) {
      crt.WriteLn("Data table " + name + " is not erased: " + why + ".");
      return;
    }
  }
  if (const int error = DosFile::Erase(name); error != kDosOk) RunError(error, "erase of " + place);
}

}  // namespace kf
