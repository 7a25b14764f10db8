// tablepaint: paints the texts, boxes and cleared areas of a data table onto the rows below the
// standard 25, then erases the data table file.
#pragma once

#include <string>
#include <vector>

#include "kits/crt/crt.h"
#include "platform/machine/machine.h"
#include "tools/paint/data_table.h"

namespace kf {

// Table rows are screen rows below the standard screen; the centre is that of 80 columns.
// Both are fixed, whatever the size of the screen.
inline constexpr int kTableRowOffset = 25;
inline constexpr int kCentreColumn = 40;
// The attribute of a record drawn keeping the colours already on the screen.
inline constexpr std::int16_t kKeepColours = -1;

void TablepaintMain(Machine& machine, const std::vector<std::string>& args);

// Derives the record's colours and rows and carries out its command.
void PaintRecord(Crt& crt, DataTableRecord& record);

// Paints every record of the table, each fully before the next is read. The card's lock is
// held across runs of records, not taken for each, and let go before every read of `table`
// (which may wait, on a pipe say) and after kRecordsPerHold records, so other programs are
// never held off for long. `place` names the table in a read error's report.
inline constexpr int kRecordsPerHold = 2048;
void PaintDataTable(Crt& crt, ByteSource& table, const std::string& place);

}  // namespace kf
