// The renderer's pixels, checked against what each cell's glyph bytes and attribute say the
// card shows, with the colours written out here rather than taken from the renderer.
#include "frontend/render/render.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/adapter/bios.h"
#include "tests/render/pixel_expect.h"
#include "tests/render/sixel_decode.h"
#include "video/video_services.h"

namespace kf {
namespace {

class RenderTest : public ::testing::Test {
 protected:
  void PowerOn(AdapterKind kind) { InitialiseAdapterState(*state_, kind); }

  // Gives `code` of `block` the same byte on every row of the slot.
  void SetGlyph(int block, std::uint8_t code, std::uint8_t rowBits) {
    for (std::size_t line = 0; line < kGlyphSlotBytes; ++line)
      adapter_.SetPlane2(adapter_.FontBlockBase(block) + code * kGlyphSlotBytes + line, rowBits);
  }
  void HideCursor() { adapter_.State().cursorStartReg = 0x20; }
  ::testing::AssertionResult CellShows(const Frame& frame, int row, int col, int block,
                                       std::uint8_t code, Rgb fg, Rgb bg,
                                       bool ninthRepeats = false) const {
    return kf::CellShows(frame, adapter_, row, col, block, code, fg, bg, ninthRepeats);
  }

  std::unique_ptr<AdapterState> state_ = [] {
    auto state = std::make_unique<AdapterState>();
    InitialiseAdapterState(*state, AdapterKind::kVga);
    return state;
  }();
  Adapter adapter_{*state_};
};

TEST_F(RenderTest, DualModePicksTheBlockByIntensityBit) {
  SetGlyph(0, 'A', 0xF0);
  SetGlyph(1, 'A', 0x3C);
  adapter_.PutCell(0, 0, 'A', 0x07);
  adapter_.PutCell(0, 1, 'A', 0x0F);
  HideCursor();
  struct Case {
    std::uint8_t charMapSelect;
    int blockForBright;
  } cases[] = {{kBlockSpecifierDual, 1}, {kBlockSpecifierSingle, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "character map select " << int{c.charMapSelect});
    SetBlockSpecifier(adapter_, c.charMapSelect);
    const Frame frame = RenderScreen(adapter_);
    EXPECT_TRUE(CellShows(frame, 0, 0, 0, 'A', kGrey, kBlack));
    EXPECT_TRUE(CellShows(frame, 0, 1, c.blockForBright, 'A', kWhite, kBlack));
  }
}

TEST_F(RenderTest, NinthDotRepeatsTheEighthOnlyForLineGraphics) {
  HideCursor();
  const std::uint8_t codes[] = {0xC4, 0x41, 0xBF, 0xC0, 0xDF, 0xE0};
  // Right-hand dot lit on every row, so the 9th dot shows which rule applied.
  for (int i = 0; i < 6; ++i) {
    SetGlyph(0, codes[i], 0x81);
    adapter_.PutCell(0, i, codes[i], 0x1E);
  }
  for (const bool lineGraphics : {true, false}) {
    SCOPED_TRACE(lineGraphics ? "line graphics on" : "line graphics off");
    adapter_.State().lineGraphics = lineGraphics ? 1 : 0;
    const Frame frame = RenderScreen(adapter_);
    ASSERT_EQ(frame.width, 720);
    for (int i = 0; i < 6; ++i) {
      const bool repeats = lineGraphics && codes[i] >= 0xC0 && codes[i] <= 0xDF;
      EXPECT_TRUE(CellShows(frame, 0, i, 0, codes[i], kYellow, kBlue, repeats))
          << "code " << int{codes[i]};
    }
  }
}

TEST_F(RenderTest, RomLineGraphicCarriesItsLineIntoTheNinthDot) {
  HideCursor();
  adapter_.PutCell(0, 0, 0xC4, 0x07);
  adapter_.PutCell(0, 1, 0xC4, 0x07);
  adapter_.PutCell(0, 2, 0x41, 0x07);
  const Frame frame = RenderScreen(adapter_);
  EXPECT_TRUE(CellShows(frame, 0, 0, 0, 0xC4, kGrey, kBlack, true));
  EXPECT_TRUE(CellShows(frame, 0, 1, 0, 0xC4, kGrey, kBlack, true));
  EXPECT_TRUE(CellShows(frame, 0, 2, 0, 0x41, kGrey, kBlack, false));
  bool unbroken = false;  // a line of the ROM's C4h runs on through both cells
  for (int line = 0; line < 16 && !unbroken; ++line) {
    unbroken = true;
    for (int x = 0; x < 18; ++x) unbroken = unbroken && frame.At(x, line) == kGrey;
  }
  EXPECT_TRUE(unbroken);
}

TEST_F(RenderTest, EgaDrawsEightDotCellsAt640By350) {
  PowerOn(AdapterKind::kEga);
  HideCursor();
  SetGlyph(0, 0xC4, 0xFF);
  adapter_.PutCell(24, 79, 0xC4, 0x06);
  const Frame frame = RenderScreen(adapter_);
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 350);
  EXPECT_TRUE(CellShows(frame, 24, 79, 0, 0xC4, kBrown, kBlack));
  EXPECT_EQ(frame.At(639, 349), kBrown);
}

TEST_F(RenderTest, TallVgaIsFiftyRowsOfEightLines) {
  LoadRomFont(adapter_, kRomFont8x8, 0);
  HideCursor();
  adapter_.PutCell(49, 0, 'W', 0x1F);
  const Frame frame = RenderScreen(adapter_);
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 400);
  EXPECT_EQ(GeometryOf(adapter_).rows, 50);
  EXPECT_EQ(GeometryOf(adapter_).cellHeight, 8);
  EXPECT_TRUE(CellShows(frame, 49, 0, 0, 'W', kWhite, kBlue));
  EXPECT_EQ(frame.At(0, 391), kBlack) << "row 48 keeps its own colours";
}

TEST_F(RenderTest, ScanLinesBelowTheLastRowStayDark) {
  PowerOn(AdapterKind::kEga);
  LoadRomFont(adapter_, kRomFont8x8, 0);  // 43 rows of 8 lines fill 344 of 350
  for (int row = 0; row < adapter_.TextRows(); ++row)
    for (int col = 0; col < adapter_.Columns(); ++col) adapter_.PutCell(row, col, ' ', 0x70);
  const Frame frame = RenderScreen(adapter_);
  ASSERT_EQ(adapter_.TextRows(), 43);
  EXPECT_EQ(frame.At(0, 343), kGrey);
  for (int y = 344; y < 350; ++y) EXPECT_EQ(frame.At(320, y), kBlack) << "line " << y;
}

TEST_F(RenderTest, CursorFillsItsScanLinesInTheForegroundColour) {
  SetGlyph(0, 'x', 0x18);
  adapter_.PutCell(3, 5, 'x', 0x4E);
  adapter_.SetCursorPosition(3, 5);
  adapter_.State().cursorStartReg = 4;
  adapter_.State().cursorEndReg = 6;
  const Frame on = RenderScreen(adapter_, {true, true});
  const int x0 = 5 * 9, y0 = 3 * 16;
  for (int line = 0; line < 16; ++line) {
    const bool cursorLine = line >= 4 && line <= 6;
    for (int dot = 0; dot < 9; ++dot) {
      const bool glyphDot = dot == 3 || dot == 4;
      const Rgb want = cursorLine || glyphDot ? kYellow : kRed;
      ASSERT_EQ(on.At(x0 + dot, y0 + line), want) << "line " << line << " dot " << dot;
    }
  }
  EXPECT_TRUE(CellShows(RenderScreen(adapter_, {true, false}), 3, 5, 0, 'x', kYellow, kRed))
      << "the cursor's off phase";
  adapter_.State().cursorStartReg = 7;  // start past end: no cursor
  EXPECT_TRUE(CellShows(RenderScreen(adapter_, {true, true}), 3, 5, 0, 'x', kYellow, kRed));
}

TEST_F(RenderTest, BlinkingForegroundTakesTheBackgroundInTheOffPhase) {
  HideCursor();
  SetGlyph(0, 'b', 0x5A);
  adapter_.PutCell(0, 0, 'b', 0x9E);  // blink, blue background, yellow
  const Frame on = RenderScreen(adapter_, {true, true});
  const Frame off = RenderScreen(adapter_, {false, true});
  EXPECT_TRUE(CellShows(on, 0, 0, 0, 'b', kYellow, kBlue));
  EXPECT_TRUE(CellShows(off, 0, 0, 0, 'b', kBlue, kBlue));
  adapter_.State().blinkEnabled = 0;  // bit 7 brightens the background instead
  EXPECT_TRUE(CellShows(RenderScreen(adapter_, {false, true}), 0, 0, 0, 'b', kYellow, kLightBlue));
}

TEST_F(RenderTest, MonochromeAttributesApproximateTheMonitor) {
  PowerOn(AdapterKind::kMda);
  HideCursor();
  SetGlyph(0, 'm', 0x42);
  struct Case {
    std::uint8_t attr;
    Rgb fg, bg;
  } cases[] = {{0x07, kGrey, kBlack},
               {0x0F, kWhite, kBlack},
               {0x70, kBlack, kGrey},
               {0x00, kBlack, kBlack},
               {0x47, kGrey, kBlack}};
  for (int i = 0; i < 5; ++i) adapter_.PutCell(0, i, 'm', cases[i].attr);
  adapter_.PutCell(1, 0, 'm', 0x01);
  const Frame frame = RenderScreen(adapter_);
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 350);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(CellShows(frame, 0, i, 0, 'm', cases[i].fg, cases[i].bg))
        << "attribute " << int{cases[i].attr};
  for (int dot = 0; dot < 9; ++dot)
    EXPECT_EQ(frame.At(dot, 14 + 13), kGrey) << "underline dot " << dot;
  EXPECT_EQ(frame.At(0, 14 + 12), kBlack);
}

TEST_F(RenderTest, FortyColumnModesDrawEachDotTwiceAsWide) {
  ASSERT_TRUE(bios::SetMode(adapter_, 1));
  HideCursor();
  SetGlyph(0, 'w', 0x80);
  adapter_.PutCell(0, 1, 'w', 0x07);
  const Frame frame = RenderScreen(adapter_);
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.At(18, 0), kGrey);
  EXPECT_EQ(frame.At(19, 0), kGrey);
  EXPECT_EQ(frame.At(20, 0), kBlack);
}

TEST_F(RenderTest, CgaIs640By200OfEightByEightCells) {
  PowerOn(AdapterKind::kCga);
  HideCursor();
  adapter_.PutCell(24, 0, 'C', 0x02);
  const Frame frame = RenderScreen(adapter_);
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 200);
  EXPECT_TRUE(CellShows(frame, 24, 0, 0, 'C', Rgb{0x00, 0xAA, 0x00}, kBlack));
}

TEST_F(RenderTest, RenderCellRedrawsTheCursorCellAsAWholeRenderWould) {
  adapter_.PutCell(7, 9, 'k', 0x2E);
  adapter_.SetCursorPosition(7, 9);
  Frame frame = RenderScreen(adapter_, {true, true});
  RenderCell(adapter_, {true, false}, 7, 9, frame);
  EXPECT_EQ(frame.rgb, RenderScreen(adapter_, {true, false}).rgb);
  Frame wrongSize;
  RenderCell(adapter_, {true, true}, 7, 9, wrongSize);
  EXPECT_EQ(wrongSize.width, 720) << "a frame that does not fit is drawn whole";
}

TEST(BlinkPhaseTest, CharactersAndCursorFollowTheirFrameCounts) {
  struct Case {
    int ms;
    BlinkPhase phase;
  } cases[] = {
      {0, {true, true}},
      {8 * 1000 / 70 + 1, {true, false}},   // cursor off after 8 frames
      {16 * 1000 / 70 + 1, {false, true}},  // characters off after 16
      {24 * 1000 / 70 + 1, {false, false}},
      {32 * 1000 / 70 + 1, {true, true}},
  };
  for (const Case& c : cases) {
    const BlinkPhase phase = BlinkPhaseAt(std::chrono::milliseconds(c.ms));
    EXPECT_EQ(phase.characters, c.phase.characters) << c.ms << " ms";
    EXPECT_EQ(phase.cursor, c.phase.cursor) << c.ms << " ms";
  }
}

TEST_F(RenderTest, VisibleEffectIgnoresBlinkThatDoesNotShow) {
  const BlinkPhase allOff{false, false};
  EXPECT_EQ(VisibleEffectOf(adapter_, allOff), (BlinkPhase{true, false}))
      << "no blinking cell, a visible cursor";
  adapter_.PutCell(10, 10, 'z', 0x87);
  HideCursor();
  EXPECT_EQ(VisibleEffectOf(adapter_, allOff), (BlinkPhase{false, true}));
  adapter_.State().blinkEnabled = 0;
  EXPECT_EQ(VisibleEffectOf(adapter_, allOff), (BlinkPhase{true, true}));
}

TEST(ScaleFrameTest, EveryPixelBecomesABlock) {
  Frame frame;
  frame.Resize(2, 1);
  frame.rgb = {1, 2, 3, 4, 5, 6};
  const Frame scaled = ScaleFrame(frame, 2);
  ASSERT_EQ(scaled.width, 4);
  ASSERT_EQ(scaled.height, 2);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(scaled.At(1, y), (Rgb{1, 2, 3}));
    EXPECT_EQ(scaled.At(2, y), (Rgb{4, 5, 6}));
  }
}

}  // namespace
}  // namespace kf

namespace kf {
namespace {

TEST_F(RenderTest, FrameInCellsGivesEachCardCellTheTerminalsCell) {
  SetGlyph(0, 'A', 0xF0);
  adapter_.PutCell(0, 0, 'A', 0x1E);
  adapter_.PutCell(24, 79, 'A', 0x4F);
  HideCursor();
  const Frame frame = RenderScreen(adapter_);
  const ScreenGeometry geometry = GeometryOf(adapter_);
  EXPECT_EQ(FirstDifference(FrameInCells(frame, geometry, 18, 32, 25), ScaleFrame(frame, 2)), "")
      << "twice the card's cell is the picture scaled by 2";
  // A smaller cell: each cell keeps its colours, its glyph's left half lit, cut after 10 rows.
  const Frame small = FrameInCells(frame, geometry, 6, 8, 10);
  ASSERT_EQ(small.width, 80 * 6);
  ASSERT_EQ(small.height, 10 * 8);
  EXPECT_EQ(small.At(0, 0), kYellow);
  EXPECT_EQ(small.At(5, 7), kBlue);
  EXPECT_EQ(small.At(6, 0), kBlack);
  const Frame all = FrameInCells(frame, geometry, 6, 8, 25);
  EXPECT_EQ(all.At(79 * 6, 24 * 8), kWhite);
  EXPECT_EQ(all.At(79 * 6 + 5, 24 * 8 + 7), kRed);
}

}  // namespace
}  // namespace kf

namespace kf {
namespace {

TEST_F(RenderTest, PicturesKeepEveryPixelAtAWholeScale) {
  SetGlyph(0, 'A', 0xF0);
  adapter_.PutCell(0, 0, 'A', 0x1E);
  adapter_.PutCell(24, 79, 'A', 0x4F);
  HideCursor();
  const Frame frame = RenderScreen(adapter_);
  const ScreenGeometry geometry = GeometryOf(adapter_);
  struct Case {
    const char* what;
    TerminalCells cells;
    int forced;
    PictureLayout layout;
  } cases[] = {
      {"the card's cell: as it is", {9, 16, 80, 25}, 0, {1, 0, 0, 720, 400}},
      {"twice the card's cell: each card cell on a terminal cell",
       {18, 32, 100, 30},
       0,
       {2, 0, 0, 1440, 800}},
      {"10x22: centred on the whole text area", {10, 22, 80, 25}, 0, {1, 40, 75, 800, 550}},
      {"8x16 in a large terminal: scale 2 fits", {8, 16, 200, 60}, 0, {2, 80, 80, 1600, 960}},
      {"8x16 in 80x25: not even scale 1 fits, so resampled",
       {8, 16, 80, 25},
       0,
       {0, 0, 0, 640, 400}},
      {"forced: cut at the right and the bottom", {10, 22, 80, 25}, 2, {2, 0, 0, 800, 550}},
      {"forced 1 where the cell is twice the card's",
       {18, 32, 80, 25},
       1,
       {1, 360, 200, 1440, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureLayout layout = LayOutPicture(frame, geometry, 25, c.cells, c.forced);
    EXPECT_EQ(layout.scale, c.layout.scale);
    EXPECT_EQ(layout.x, c.layout.x);
    EXPECT_EQ(layout.y, c.layout.y);
    EXPECT_EQ(layout.width, c.layout.width);
    EXPECT_EQ(layout.height, c.layout.height);
    Frame canvas;
    ComposePicture(frame, geometry, 25, c.cells, layout, canvas);
    ASSERT_EQ(canvas.width, layout.width);
    ASSERT_EQ(canvas.height, layout.height);
    if (layout.scale == 0) continue;
    // Every pixel of the picture a block of scale x scale at its place; black around it.
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        const int px = x - layout.x, py = y - layout.y;
        const bool inside =
            px >= 0 && py >= 0 && px < frame.width * layout.scale && py < 400 * layout.scale;
        const Rgb want = inside ? frame.At(px / layout.scale, py / layout.scale) : kBlack;
        ASSERT_EQ(canvas.At(x, y), want) << "pixel " << x << "," << y;
      }
  }
}

// Mouse reports come in terminal cells; on a centred picture they must land on the card cell
// drawn under them, and nowhere off it.
TEST(PictureLayouts, ATerminalCellFindsTheCardCellDrawnUnderIt) {
  ScreenGeometry card;
  card.columns = 80;
  card.rows = 25;
  card.cellWidth = 9;
  card.cellHeight = 16;
  struct Case {
    const char* what;
    PictureLayout layout;
    TerminalCells cells;
    int col, row;
    bool onCard;
    int cardCol, cardRow;
  } cases[] = {
      {"cell for cell", {1, 0, 0, 720, 400}, {9, 16, 80, 25}, 7, 3, true, 7, 3},
      {"twice the card's cell", {2, 0, 0, 1440, 800}, {18, 32, 100, 30}, 80, 25, true, 80, 25},
      {"resampled into the cells", {0, 0, 0, 640, 400}, {8, 16, 80, 25}, 12, 9, true, 12, 9},
      {"centred at 10x22: the margin", {1, 40, 75, 800, 550}, {10, 22, 80, 25}, 1, 1, false, 0, 0},
      {"centred at 10x22: the first card cell",
       {1, 40, 75, 800, 550},
       {10, 22, 80, 25},
       5,
       4,
       true,
       1,
       1},
      {"centred at 10x22: the last", {1, 40, 75, 800, 550}, {10, 22, 80, 25}, 76, 22, true, 80, 25},
      {"centred at 10x22: below the picture",
       {1, 40, 75, 800, 550},
       {10, 22, 80, 25},
       40,
       25,
       false,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int col = 0, row = 0;
    ASSERT_EQ(CardCellUnder(c.layout, card, c.cells, c.col, c.row, col, row), c.onCard);
    if (!c.onCard) continue;
    EXPECT_EQ(col, c.cardCol);
    EXPECT_EQ(row, c.cardRow);
  }
}

}  // namespace
}  // namespace kf
