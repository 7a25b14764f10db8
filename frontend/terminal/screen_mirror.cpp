#include "frontend/terminal/screen_mirror.h"

#include <sstream>

#include "platform/common/cp437.h"
#include "platform/common/font_labels.h"
#include "platform/common/text_screen.h"

namespace kf {
namespace {

constexpr std::uint8_t kMonoUnderline = 0x01, kMonoReverse = 0x70, kMonoColourBits = 0x77;
constexpr std::uint8_t kGrey = 7, kWhite = 15, kBlack = 0;
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // CGA colour order to ANSI
constexpr int kSgrForeground = 30, kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40, kSgrBrightBackground = 100;
constexpr const char* kResetAndClear = "\x1b[0m\x1b[H\x1b[2J";

std::string Csi(const std::string& body) { return "\x1b[" + body; }

// The words of `text` in lines of at most `width` characters.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word, line;
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  auto endLine = [&] {
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  while (words >> word) {
    while (word.size() > limit) {
      endLine();
      lines.push_back(word.substr(0, limit));
      word.erase(0, limit);
    }
    if (!line.empty() && line.size() + 1 + word.size() > limit) endLine();
    line += (line.empty() ? "" : " ") + word;
  }
  endLine();
  return lines;
}

}  // namespace

ScreenMirror::ScreenMirror(const TerminalProfile& profile, std::string programName)
    : profile_(profile), programName_(std::move(programName)) {}

void ScreenMirror::Refresh(const Adapter& adapter, TerminalSize size, std::string& out) {
  const int rows = adapter.TextRows(), cols = adapter.Columns();
  if (!(size == size_)) {
    size_ = size;
    clearNeeded_ = true;
  }
  if (!Fits(adapter, size)) {
    ShowNotice(adapter, size, out);
    return;
  }
  showingNotice_ = false;
  if (rows != rows_ || cols != cols_) clearNeeded_ = true;
  if (clearNeeded_) StartAfresh(rows, cols, out);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) {
      const Cell cell = CellFor(adapter, row, col);
      if (!(cell == shown_[static_cast<std::size_t>(row * cols + col)]))
        DrawCell(row, col, cell, out);
    }
  PlaceCursor(adapter, out);
}

bool ScreenMirror::Fits(const Adapter& adapter, TerminalSize size) {
  return (size.rows == 0 || size.rows >= adapter.TextRows()) &&
         (size.cols == 0 || size.cols >= adapter.Columns());
}

ScreenMirror::Pen ScreenMirror::PenFor(const Adapter& adapter, std::uint8_t attr) const {
  Pen pen;
  const bool blinkEnabled = adapter.State().blinkEnabled != 0;
  if (adapter.VideoMode() == kMonochromeMode) {
    const std::uint8_t bright = (attr & kAttrIntensityBit) ? kWhite : kGrey;
    switch (attr & kMonoColourBits) {
      case 0:
        pen.fg = kBlack;
        break;
      case kMonoReverse:
        pen.fg = kBlack;
        pen.bg = kGrey;
        break;
      case kMonoUnderline:
        pen.fg = bright;
        pen.underline = true;
        break;
      default:
        pen.fg = bright;
        break;
    }
    pen.blink = blinkEnabled && (attr & kAttrBlinkBit);
    return pen;
  }
  pen.fg = attr & 0x0F;
  pen.bg = (attr >> 4) & 0x07;
  if (attr & kAttrBlinkBit) {
    if (blinkEnabled)
      pen.blink = true;
    else
      pen.bg |= kAttrIntensityBit;  // with blink off, bit 7 brightens the background
  }
  return pen;
}

ScreenMirror::Cell ScreenMirror::CellFor(const Adapter& adapter, int row, int col) {
  const std::uint8_t attr = adapter.AttrAt(row, col);
  const int block = adapter.BlockForIntensity((attr & kAttrIntensityBit) != 0);
  const std::uint8_t code = adapter.CharAt(row, col);
  // A glyph its program says the character of is shown as that character.
  if (const char32_t label = FontBlockLabel(block, code)) return {label, PenFor(adapter, attr)};
  const std::uint8_t shown = glyphs_.ShownCode(adapter, block, code);
  return {Cp437ToUnicode(shown), PenFor(adapter, attr)};
}

void ScreenMirror::ShowNotice(const Adapter& adapter, TerminalSize size, std::string& out) {
  const std::string text = "This terminal is " + std::to_string(size.cols) + " x " +
                           std::to_string(size.rows) + "; " + programName_ + " needs " +
                           std::to_string(adapter.Columns()) + " x " +
                           std::to_string(adapter.TextRows()) + ". Please make it larger.";
  if (showingNotice_ && text == notice_) return;
  showingNotice_ = true;
  notice_ = text;
  clearNeeded_ = true;
  out += kResetAndClear;
  if (!cursorVisible_ || *cursorVisible_) out += profile_.hideCursor;
  cursorVisible_ = false;
  const std::vector<std::string> lines = Wrap(text, size.cols);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < std::max(size.rows, 1); ++i) {
    if (i > 0) out += "\r\n";
    out += lines[i];
  }
  pen_.reset();
  atRow_ = atCol_ = -1;
}

void ScreenMirror::StartAfresh(int rows, int cols, std::string& out) {
  out += kResetAndClear;
  rows_ = rows;
  cols_ = cols;
  shown_.assign(static_cast<std::size_t>(rows * cols), Cell{});
  pen_.reset();
  atRow_ = atCol_ = 0;
  clearNeeded_ = false;
}

void ScreenMirror::DrawCell(int row, int col, const Cell& cell, std::string& out) {
  MoveTo(row, col, out);
  SetPen(cell.pen, out);
  AppendUtf8(out, cell.ch);
  shown_[static_cast<std::size_t>(row * cols_ + col)] = cell;
  const bool lastColumn = col + 1 >= cols_ || (size_.cols > 0 && col + 1 >= size_.cols);
  if (!lastColumn) {
    atCol_ = col + 1;
  } else {
    // Auto-wrap is off: the cursor stays on the row, at a column best not relied on.
    atCol_ = -1;
    if (profile_.autoWrapOff.empty()) atRow_ = -1;
  }
}

void ScreenMirror::MoveTo(int row, int col, std::string& out) {
  if (atRow_ == row && atCol_ == col) return;
  if (atRow_ == row && atCol_ >= 0 && col > atCol_) {
    // Step right, or write the cells between again when that is shorter.
    const int gap = col - atCol_;
    const std::string step = Csi((gap > 1 ? std::to_string(gap) : "") + "C");
    std::string rewrite;
    bool rewritable = pen_.has_value();
    for (int k = atCol_; k < col && rewritable; ++k) {
      const Cell& between = shown_[static_cast<std::size_t>(row * cols_ + k)];
      rewritable = between.ch != 0 && between.pen == *pen_;
      AppendUtf8(rewrite, between.ch);
      rewritable = rewritable && rewrite.size() < step.size();
    }
    out += rewritable ? rewrite : step;
  } else if (col == 0 && atRow_ == row) {
    out += '\r';
  } else if (col == 0 && atRow_ >= 0 && row == atRow_ + 1 && size_.rows > 0) {
    out += "\r\n";  // never on the terminal's last row, so it never scrolls
  } else if (row == 0 && col == 0) {
    out += Csi("H");
  } else if (col == 0) {
    out += Csi(std::to_string(row + 1) + "H");
  } else {
    out += Csi(std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
  }
  atRow_ = row;
  atCol_ = col;
}

std::string ScreenMirror::ColourParameters(const Pen& to) const {
  const bool boldForBright = profile_.colours < 16;
  auto foreground = [&](std::uint8_t fg) {
    const int ansi = kAnsiOf[fg & 7];
    return (fg & kAttrIntensityBit) && !boldForBright ? kSgrBrightForeground + ansi
                                                      : kSgrForeground + ansi;
  };
  auto background = [&](std::uint8_t bg) {
    const int ansi = kAnsiOf[bg & 7];
    return (bg & kAttrIntensityBit) && !boldForBright ? kSgrBrightBackground + ansi
                                                      : kSgrBackground + ansi;
  };
  auto bold = [&](const Pen& pen) { return boldForBright && (pen.fg & kAttrIntensityBit); };
  std::vector<std::string> parts;
  if (!pen_) {
    parts.push_back("0");
    if (bold(to)) parts.push_back("1");
    parts.push_back(std::to_string(foreground(to.fg)));
    parts.push_back(std::to_string(background(to.bg)));
    if (to.blink) parts.push_back("5");
    if (to.underline) parts.push_back("4");
  } else {
    const Pen& from = *pen_;
    if (bold(from) != bold(to)) parts.push_back(bold(to) ? "1" : "22");
    if (foreground(from.fg) != foreground(to.fg))
      parts.push_back(std::to_string(foreground(to.fg)));
    if (background(from.bg) != background(to.bg))
      parts.push_back(std::to_string(background(to.bg)));
    if (from.blink != to.blink) parts.push_back(to.blink ? "5" : "25");
    if (from.underline != to.underline) parts.push_back(to.underline ? "4" : "24");
  }
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : ";") + part;
  return joined;
}

void ScreenMirror::SetPen(const Pen& pen, std::string& out) {
  if (pen_ && *pen_ == pen) return;
  const std::string parameters = ColourParameters(pen);
  if (!parameters.empty()) out += Csi(parameters + "m");
  pen_ = pen;
}

void ScreenMirror::PlaceCursor(const Adapter& adapter, std::string& out) {
  int start = 0, end = 0;
  const bool visible = adapter.VisibleCursorLines(start, end) &&
                       adapter.InScreen(adapter.CursorRow(), adapter.CursorCol());
  if (!visible) {
    if (!cursorVisible_ || *cursorVisible_) out += profile_.hideCursor;
    cursorVisible_ = false;
    return;
  }
  MoveTo(adapter.CursorRow(), adapter.CursorCol(), out);
  const bool block = (end - start + 1) * 2 >= adapter.CharHeight();
  const bool shown = cursorVisible_.value_or(false);
  const bool shapeChanged = !cursorBlock_ || *cursorBlock_ != block;
  if (profile_.cursorShapes) {
    if (shapeChanged)
      out += Csi(std::to_string(block ? kCursorBlinkingBlock : kCursorBlinkingUnderline) + " q");
    if (!shown) out += profile_.showCursor;
  } else if (!profile_.blockCursor.empty()) {
    if (shapeChanged || !shown) out += block ? profile_.blockCursor : profile_.showCursor;
  } else if (!shown) {
    out += profile_.showCursor;
  }
  cursorVisible_ = true;
  cursorBlock_ = block;
}

}  // namespace kf
