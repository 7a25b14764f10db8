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
  const int first = Add16(r.x1, 1), last = Add16(r.x2, -1);
  if (first <= last) {
    const std::string across(static_cast<std::size_t>(last - first + 1),
                             static_cast<char>(box.across));
    Put(crt, across, r.y1, first, attr);
    Put(crt, across, r.y2, first, attr);
  }
  for (int row = Add16(r.y1, 1); row <= Add16(r.y2, -1); ++row) {
    piece(box.side, row, r.x1);
    piece(box.side, row, r.x2);
  }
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

std::string TablePlace(const std::string& name) {
  return name.empty() ? "data table on standard input" : "data table " + name;
}

}  // namespace

void PaintRecord(Crt& crt, DataTableRecord& record) {
  const std::int16_t attr = DeriveAttribute(record);
  record.y1 = Add16(record.y1, kTableRowOffset);
  record.y2 = Add16(record.y2, kTableRowOffset);
  const std::string& command = record.command;
  if (command == "T")
    Put(crt, record.text, record.y1, record.x1, attr);
  else if (command == "E")
    Put(crt, record.text, record.y1, CentredColumn(record.text), attr);
  else if (command == "S")
    PaintBox(crt, record, kBoxSingle, attr);
  else if (command == "D")
    PaintBox(crt, record, kBoxDouble, attr);
  else if (command == "C")
    ClearArea(crt, record);
}

void PaintDataTable(Crt& crt, DataTableReader& reader) {
  DataTableRecord record;
  while (!reader.AtEnd()) {
    reader.ReadRecord(record);
    PaintRecord(crt, record);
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
  DataTableReader reader(source, "read of " + place);
  PaintDataTable(crt, reader);
  if (const int error = file.Close(); error != kDosOk) RunError(error, "close of " + place);
  if (const int error = DosFile::Erase(name); error != kDosOk) RunError(error, "erase of " + place);
}

}  // namespace kf
