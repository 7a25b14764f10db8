#include "frontend/terminal/terminal_display.h"

#include <memory>
#include <utility>

#include "frontend/render/sixel_image.h"
#include "frontend/terminal/key_parser.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";

}  // namespace

TerminalDisplay::TerminalDisplay(TerminalSession& session, const TerminalProfile& profile,
                                 Adapter adapter, std::string programName)
    : session_(session),
      profile_(profile),
      adapter_(adapter),
      mirror_(profile, std::move(programName)) {}

void TerminalDisplay::UseSixel(int cellWidth, int cellHeight) {
  if (sixel_ && cellWidth == cellWidth_ && cellHeight == cellHeight_) return;
  sixel_ = true;
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  drawn_ = false;
}

// Not drawn yet: the text screen stays until the kitty pictures are made.
void TerminalDisplay::UseKitty(int cellWidth, int cellHeight) {
  kitty_ = true;
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
}

void TerminalDisplay::Refresh() {
  if (session_.TakeRedrawRequest()) {
    mirror_.Invalidate();
    pictureShown_ = false;
    drawn_ = false;
  }
  const TerminalSize size = session_.Size();
  const std::uint32_t generation = adapter_.State().generation;
  if (drawn_ && generation == drawnGeneration_ && size == drawnSize_) return;
  // A picture that cannot be made leaves the text screen, as on a terminal without sixel.
  if (!(PictureWanted(size) && SendPicture(size))) SendText(size);
  drawn_ = true;
  drawnGeneration_ = generation;
  drawnSize_ = size;
}

bool TerminalDisplay::PictureWanted(TerminalSize size) {
  return sixel_ && adapter_.State().charMapSelect != kBlockSpecifierSingle &&
         ScreenMirror::Fits(adapter_, size);
}

// The terminal's answer to the cell-size query; else the text area's pixels that the terminal
// gives with its size (xterm does, though it answers no query by default) over its cells;
// else the card's own cell, left as it is.
void TerminalDisplay::CellPixels(TerminalSize size, int& width, int& height) const {
  if (cellWidth_ > 0 && cellHeight_ > 0) {
    width = cellWidth_;
    height = cellHeight_;
    return;
  }
  if (size.rows <= 0 || size.cols <= 0) return;
  const int fromWidth = size.pixelWidth / size.cols, fromHeight = size.pixelHeight / size.rows;
  if (fromWidth >= 1 && fromWidth <= kMaxCellWidth && fromHeight >= 1 &&
      fromHeight <= kMaxCellHeight) {
    width = fromWidth;
    height = fromHeight;
  }
}

bool TerminalDisplay::SendPicture(TerminalSize size) {
  ScreenGeometry geometry;
  int rows = 0;
  {
    // Drawn from a copy, so the card's lock is not held for the whole picture.
    if (!snapshot_) snapshot_ = std::make_unique<AdapterState>();
    CopyCardState(adapter_, *snapshot_);
    const Adapter copy(*snapshot_);
    RenderScreen(copy, BlinkPhase{}, frame_);
    geometry = GeometryOf(copy);
    rows = copy.TextRows();
  }
  int cellWidth = geometry.cellWidth, cellHeight = geometry.cellHeight;
  CellPixels(size, cellWidth, cellHeight);
  const Frame picture = FrameInCells(frame_, geometry, cellWidth, cellHeight, rows);
  out_.clear();
  // What was drawn before, text or picture at another size, must not show around this one.
  if (!pictureShown_ || !(size == drawnSize_)) out_ += kResetAndClear;
  out_ += profile_.hideCursor;
  out_ += kCursorHome;
  out_ += displayModeOn_;
  std::string error;
  if (!AppendSixel(picture, out_, error)) return false;
  out_ += displayModeOff_;
  session_.WriteWhole(out_);
  pictureShown_ = true;
  mirror_.Invalidate();  // what the terminal shows is no longer the mirror's
  return true;
}

void TerminalDisplay::SendText(TerminalSize size) {
  if (pictureShown_) {
    mirror_.Invalidate();  // the text screen comes back whole
    pictureShown_ = false;
  }
  out_.clear();
  {
    CardAccess whole(adapter_);  // a screen no other program's service is halfway through
    mirror_.Refresh(adapter_, size, out_);
  }
  session_.Write(out_);
}

}  // namespace kf
