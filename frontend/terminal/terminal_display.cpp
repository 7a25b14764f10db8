#include "frontend/terminal/terminal_display.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "frontend/render/kitty_image.h"
#include "frontend/render/sixel_image.h"
#include "frontend/terminal/key_parser.h"
#include "video/video_services.h"

namespace kf {
namespace {

constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";
constexpr std::string_view kScrollDownOneRow = "\x1b[1T";
constexpr std::size_t kMaxScaleDigits = 2;

bool RowsDiffer(const Frame& a, const Frame& b, int top, int bottom) {
  const std::size_t rowBytes = static_cast<std::size_t>(a.width) * kBytesPerPixel;
  return std::memcmp(a.rgb.data() + static_cast<std::size_t>(top) * rowBytes,
                     b.rgb.data() + static_cast<std::size_t>(top) * rowBytes,
                     static_cast<std::size_t>(bottom - top) * rowBytes) != 0;
}

// The first and last pixel columns where rows top to bottom of two frames of one size differ;
// false where they do not.
bool ChangedColumns(const Frame& a, const Frame& b, int top, int bottom, int& first, int& last) {
  first = a.width;
  last = -1;
  for (int y = top; y < bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
    for (int x = 0; x < first; ++x)
      if (std::memcmp(&a.rgb[(row + static_cast<std::size_t>(x)) * kBytesPerPixel],
                      &b.rgb[(row + static_cast<std::size_t>(x)) * kBytesPerPixel],
                      kBytesPerPixel) != 0) {
        first = x;
        break;
      }
    for (int x = a.width - 1; x > last; --x)
      if (std::memcmp(&a.rgb[(row + static_cast<std::size_t>(x)) * kBytesPerPixel],
                      &b.rgb[(row + static_cast<std::size_t>(x)) * kBytesPerPixel],
                      kBytesPerPixel) != 0) {
        last = x;
        break;
      }
  }
  return last >= 0;
}

Frame Cut(const Frame& frame, int x, int y, int width, int height) {
  Frame part;
  part.Resize(width, height);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
  for (int row = 0; row < height; ++row)
    std::memcpy(part.rgb.data() + static_cast<std::size_t>(row) * rowBytes,
                frame.rgb.data() + (static_cast<std::size_t>(y + row) * frame.width +
                                    static_cast<std::size_t>(x)) *
                                       kBytesPerPixel,
                rowBytes);
  return part;
}

std::string CursorTo(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

}  // namespace

bool ParsePictureScale(const char* value, int& scale, std::string& error) {
  scale = 0;
  if (value == nullptr || *value == '\0') return true;
  const std::size_t length = std::strlen(value);
  const bool digits = length <= kMaxScaleDigits && std::strspn(value, "0123456789") == length;
  const int number = digits ? std::atoi(value) : 0;
  if (number < 1 || number > kMaxPictureScale) {
    error = std::string("KF_GRAPHICS_SCALE=") + value + " is not a whole number from 1 to " +
            std::to_string(kMaxPictureScale);
    return false;
  }
  scale = number;
  return true;
}

bool TerminalDisplay::CellRect::Covers(const CellRect& other) const {
  return other.row >= row && other.col >= col && other.row + other.rows <= row + rows &&
         other.col + other.cols <= col + cols;
}

TerminalDisplay::TerminalDisplay(TerminalSession& session, const TerminalProfile& profile,
                                 Adapter adapter, std::string programName)
    : session_(session),
      profile_(profile),
      adapter_(adapter),
      mirror_(profile, std::move(programName)) {}

void TerminalDisplay::Use(Protocol protocol, int cellWidth, int cellHeight) {
  if (protocol_ == protocol && cellWidth == cellWidth_ && cellHeight == cellHeight_) return;
  protocol_ = protocol;
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  drawn_ = false;
}

void TerminalDisplay::UseSixel(int cellWidth, int cellHeight) {
  Use(Protocol::kSixel, cellWidth, cellHeight);
}

void TerminalDisplay::UseKitty(int cellWidth, int cellHeight) {
  // Every way out takes the pictures off the screen, a signal's too.
  session_.SetPictureCleanup(kKittyDeleteAll);
  Use(Protocol::kKitty, cellWidth, cellHeight);
}

void TerminalDisplay::SetPictureScale(int scale) {
  if (scale == forcedScale_) return;
  forcedScale_ = scale;
  drawn_ = false;
}

void TerminalDisplay::Refresh() {
  if (session_.TakeRedrawRequest()) {
    mirror_.Invalidate();
    pictureShown_ = false;
    kittyParts_.clear();  // the terminal was given back: nothing of ours is on it
    drawn_ = false;
  }
  const TerminalSize size = session_.Size();
  const std::uint32_t generation = adapter_.State().generation;
  if (drawn_ && generation == drawnGeneration_ && size == drawnSize_) return;
  // A picture that cannot be made leaves the text screen, as on a terminal without pictures.
  if (!(PictureWanted(size) && SendPicture(size))) SendText(size);
  drawn_ = true;
  drawnGeneration_ = generation;
  drawnSize_ = size;
}

bool TerminalDisplay::PictureWanted(TerminalSize size) {
  return protocol_ != Protocol::kNone && adapter_.State().charMapSelect != kBlockSpecifierSingle &&
         ScreenMirror::Fits(adapter_, size);
}

// The terminal's answer to the cell-size query; else the text area's pixels that the terminal
// gives with its size (xterm does, though it answers no query by default) over its cells;
// else the card's own cell, left as it is.
bool TerminalDisplay::CellPixels(TerminalSize size, int& width, int& height) const {
  if (cellWidth_ > 0 && cellHeight_ > 0) {
    width = cellWidth_;
    height = cellHeight_;
    return true;
  }
  if (size.rows <= 0 || size.cols <= 0) return false;
  const int fromWidth = size.pixelWidth / size.cols, fromHeight = size.pixelHeight / size.rows;
  if (fromWidth < 1 || fromWidth > kMaxCellWidth || fromHeight < 1 || fromHeight > kMaxCellHeight)
    return false;
  width = fromWidth;
  height = fromHeight;
  return true;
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
  TerminalCells& cells = cells_;
  cells = {geometry.cellWidth, geometry.cellHeight, size.cols, size.rows};
  cellsKnown_ = CellPixels(size, cells.cellWidth, cells.cellHeight);
  const PictureLayout layout = LayOutPicture(frame_, geometry, rows, cells, forcedScale_);
  ComposePicture(frame_, geometry, rows, cells, layout, canvas_);
  if (canvas_.width < 1 || canvas_.height < 1) return false;
  // What was drawn before, text or a picture at another size, must not show around this one.
  const bool clear = !pictureShown_ || shownProtocol_ != protocol_ || !(size == drawnSize_);
  // The canvas is as large as its layout says, so the same layout is the same size.
  const bool whole = clear || !(layout == shownLayout_) || !(cells == shownCells_);
  out_.clear();
  bool sent = false;
  if (whole)
    sent = AppendWhole(clear);
  else if (protocol_ == Protocol::kSixel)
    sent = AppendSixelChanges();
  else
    sent = AppendKittyChanges();
  if (!sent) return false;
  if (!out_.empty()) session_.WriteWhole(out_);
  std::swap(shown_, canvas_);
  pictureShown_ = true;
  shownProtocol_ = protocol_;
  shownLayout_ = layout;
  shownCells_ = cells;
  shownGeometry_ = geometry;
  mirror_.Invalidate();  // what the terminal shows is no longer the mirror's
  return true;
}

bool TerminalDisplay::CardCellAt(int col, int row, int& cardCol, int& cardRow) const {
  if (!pictureShown_) {
    cardCol = col;
    cardRow = row;
    return true;
  }
  return CardCellUnder(shownLayout_, shownGeometry_, shownCells_, col, row, cardCol, cardRow);
}

bool TerminalDisplay::AppendWhole(bool clear) {
  out_.clear();
  if (clear) {
    if (pictureShown_ && shownProtocol_ == Protocol::kKitty) out_ += kKittyDeleteAll;
    out_ += kResetAndClear;
    kittyParts_.clear();
  }
  out_ += profile_.hideCursor;
  std::string error;
  if (protocol_ == Protocol::kSixel) {
    const int lines = (canvas_.height + kSixelLineHeight - 1) / kSixelLineHeight;
    return AppendSixel(std::vector<bool>(static_cast<std::size_t>(lines), true));
  }
  // The image of the same id is replaced in place; the parts over the old one go with it.
  ForgetKittyParts();
  const std::size_t start = out_.size();
  out_ += kCursorHome;
  if (!AppendKittyImage(canvas_, {kKittyPictureId, kKittyPicturePlacement, /*cursorStays=*/true},
                        out_, error))
    return false;
  wholeBytes_ = out_.size() - start;
  return true;
}

// The only place that sends sixel images: at the top left in display mode, where they never
// scroll the screen. xterm draws no sixel line below the top of the last text row in display
// mode (in scrolling mode it scrolls instead), so a picture that reaches into the last row has
// that row drawn a row higher first, in scrolling mode where it fits without scrolling, then
// moved down by scrolling the screen down a row; the rest of the picture is drawn over the
// top. Only the whole picture is drawn so: changed lines in the last row send it whole.
bool TerminalDisplay::AppendSixel(const std::vector<bool>& lines) {
  std::string error;
  const int lastRowTop = LastRowTop();
  const bool whole = std::find(lines.begin(), lines.end(), false) == lines.end();
  if (whole && lastRowTop < canvas_.height) {
    out_ += CursorTo(cells_.rows - 2, 0);
    out_ += displayModeOff_;
    if (!AppendSixelLines(Cut(canvas_, 0, lastRowTop, canvas_.width, canvas_.height - lastRowTop),
                          std::vector<bool>(lines.size(), true), out_, error))
      return false;
    out_ += kScrollDownOneRow;
    out_ += kCursorHome;
    out_ += displayModeOn_;
    if (!AppendSixelLines(Cut(canvas_, 0, 0, canvas_.width, lastRowTop), lines, out_, error))
      return false;
    out_ += displayModeOff_;
    return true;
  }
  out_ += kCursorHome;
  out_ += displayModeOn_;
  if (!AppendSixelLines(canvas_, lines, out_, error)) return false;
  out_ += displayModeOff_;
  return true;
}

// Where the terminal's last text row starts, in the canvas's pixel rows.
int TerminalDisplay::LastRowTop() const { return (cells_.rows - 1) * cells_.cellHeight; }

// The sixel lines that changed, or the whole picture when more than half did.
bool TerminalDisplay::AppendSixelChanges() {
  const int lines = (canvas_.height + kSixelLineHeight - 1) / kSixelLineHeight;
  std::vector<bool> changed(static_cast<std::size_t>(lines));
  int count = 0;
  for (int line = 0; line < lines; ++line) {
    const int top = line * kSixelLineHeight;
    const bool differs =
        RowsDiffer(canvas_, shown_, top, std::min(top + kSixelLineHeight, canvas_.height));
    changed[static_cast<std::size_t>(line)] = differs;
    count += differs ? 1 : 0;
  }
  if (count == 0) return true;
  const int firstInLastRow = LastRowTop() / kSixelLineHeight;
  const bool lastRowChanged = std::find(changed.begin() + std::min(firstInLastRow, lines),
                                        changed.end(), true) != changed.end();
  if (count * 2 > lines || lastRowChanged) return AppendWhole(false);
  return AppendSixel(changed);
}

// Each run of terminal cell rows that changed, from the first to the last changed column.
std::vector<TerminalDisplay::CellRect> TerminalDisplay::ChangedCells() const {
  std::vector<CellRect> rects;
  const int cellWidth = cells_.cellWidth, cellHeight = cells_.cellHeight;
  const int rows = (canvas_.height + cellHeight - 1) / cellHeight;
  CellRect run;
  for (int row = 0; row <= rows; ++row) {
    int first = 0, last = -1;
    const bool changed =
        row < rows && ChangedColumns(canvas_, shown_, row * cellHeight,
                                     std::min((row + 1) * cellHeight, canvas_.height), first, last);
    if (changed && run.rows > 0) {
      const int left = std::min(run.col, first / cellWidth);
      run.cols = std::max(run.col + run.cols, last / cellWidth + 1) - left;
      run.col = left;
      ++run.rows;
    } else if (changed) {
      run = {row, first / cellWidth, 1, last / cellWidth - first / cellWidth + 1};
    } else if (run.rows > 0) {
      rects.push_back(run);
      run = {};
    }
  }
  return rects;
}

// The cells that changed as images of their own over the picture, or the whole picture when
// that is smaller, when more than half changed, or when too many parts would be kept.
bool TerminalDisplay::AppendKittyChanges() {
  const std::vector<CellRect> rects = ChangedCells();
  if (rects.empty()) return true;
  long area = 0;
  for (const CellRect& rect : rects)
    area += static_cast<long>(rect.rows) * cells_.cellHeight * rect.cols * cells_.cellWidth;
  // Parts go to cells: on cells of a size only guessed they could land beside their place.
  if (!cellsKnown_ || area * 2 > static_cast<long>(canvas_.width) * canvas_.height ||
      kittyParts_.size() + rects.size() > kMaxKittyParts)
    return AppendWhole(false);
  const std::vector<KittyPart> before = kittyParts_;
  const std::uint32_t nextBefore = nextKittyId_;
  bool sent = true;
  for (const CellRect& rect : rects) sent = sent && AppendKittyPart(rect);
  if (sent && out_.size() < wholeBytes_) return true;
  // Nothing of the parts goes out: the terminal still shows the parts from before.
  kittyParts_ = before;
  nextKittyId_ = nextBefore;
  return AppendWhole(false);
}

bool TerminalDisplay::AppendKittyPart(const CellRect& rect) {
  // Parts wholly under this one are of no more use.
  std::erase_if(kittyParts_, [&](const KittyPart& part) {
    if (!rect.Covers(part.cells)) return false;
    out_ += KittyDeleteImage(part.id);
    return true;
  });
  const int x = rect.col * cells_.cellWidth, y = rect.row * cells_.cellHeight;
  const Frame part = Cut(canvas_, x, y, std::min(rect.cols * cells_.cellWidth, canvas_.width - x),
                         std::min(rect.rows * cells_.cellHeight, canvas_.height - y));
  // Ids only grow until the whole picture is sent again: a later part is drawn over an earlier.
  const std::uint32_t id = nextKittyId_++;
  out_ += CursorTo(rect.row, rect.col);
  std::string error;
  if (!AppendKittyImage(part, {id, 0, /*cursorStays=*/true}, out_, error)) return false;
  kittyParts_.push_back({id, rect});
  return true;
}

void TerminalDisplay::ForgetKittyParts() {
  for (const KittyPart& part : kittyParts_) out_ += KittyDeleteImage(part.id);
  kittyParts_.clear();
  nextKittyId_ = kKittyPictureId + 1;
}

void TerminalDisplay::SendText(TerminalSize size) {
  out_.clear();
  if (pictureShown_) {
    if (shownProtocol_ == Protocol::kKitty) out_ += kKittyDeleteAll;
    kittyParts_.clear();
    mirror_.Invalidate();  // the text screen comes back whole
    pictureShown_ = false;
  }
  {
    CardAccess whole(adapter_);  // a screen no other program's service is halfway through
    mirror_.Refresh(adapter_, size, out_);
  }
  session_.Write(out_);
}

}  // namespace kf
