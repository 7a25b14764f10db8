#include <gtest/gtest.h>

#include <cstring>

#include "platform/machine/scripted_machine.h"

namespace kf {
namespace {

TEST(PowerOn, IsABlankGreyOnBlackScreenWithTheCursorTopLeft) {
  for (int k = 0; k < kAdapterKindCount; ++k) {
    const auto kind = static_cast<AdapterKind>(k);
    ScriptedMachine sm(kind);
    const bool mono = TraitsOf(kind).monochrome;
    EXPECT_EQ(sm.adapter().VideoMode(), mono ? 7 : 3);
    EXPECT_EQ(sm.adapter().Columns(), 80);
    EXPECT_EQ(sm.adapter().TextRows(), 25);
    EXPECT_EQ(sm.adapter().CursorRow(), 0);
    EXPECT_EQ(sm.adapter().CursorCol(), 0);
    EXPECT_EQ(sm.adapter().Bda16(kBdaCursorShape), mono ? 0x0B0C : 0x0607);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(sm.RowText(row), std::string(80, ' '));
      EXPECT_EQ(sm.RowAttributes(row), std::vector<std::uint8_t>(80, 0x07));
    }
  }
}

TEST(Cells, OutsideTheScreenReadBlankAndTakeNoWrite) {
  ScriptedMachine sm;
  const AdapterState before = sm.state();
  Adapter& a = sm.adapter();
  a.PutCell(25, 0, 'X', 0x1F);
  a.PutCell(-1, 5, 'X', 0x1F);
  a.PutCell(0, 80, 'X', 0x1F);
  a.PutChar(0, -1, 'X');
  EXPECT_EQ(std::memcmp(before.text, sm.state().text, kTextMemorySize), 0);
  EXPECT_EQ(a.CharAt(99, 99), ' ');
}

TEST(Cells, NonsenseInTheStateStaysInsideTheRecord) {
  ScriptedMachine sm;
  AdapterState& s = sm.state();
  s.charHeight = 0;
  s.verticalDisplayEnd = 0xFFFF;
  sm.adapter().SetBda16(kBdaColumns, 0xFFFF);
  sm.adapter().SetBda16(kBdaPageStart, 0xFFFF);
  Adapter& a = sm.adapter();
  for (int row = 0; row < a.TextRows(); ++row)
    for (int col = 0; col < a.Columns(); ++col) a.PutCell(row, col, 'Z', 0x70);
  EXPECT_LE(a.TextRows() * a.Columns() * 2, static_cast<int>(kTextMemorySize));
}

}  // namespace
}  // namespace kf
