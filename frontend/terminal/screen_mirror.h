// The card's text screen mirrored on a terminal: each Refresh appends to a string the bytes
// that bring the terminal up to date, sending only the cells that changed since the last one,
// then the hardware cursor where and as the card shows it. A terminal smaller than the
// virtual screen gets a plain notice instead, until it is large enough.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/terminal/nearest_glyphs.h"
#include "frontend/terminal/terminal_profile.h"
#include "platform/adapter/adapter.h"

namespace kf {

struct TerminalSize {
  int rows = 0;  // 0: not known, taken to be large enough
  int cols = 0;
  int pixelWidth = 0;  // of the text area, as the terminal reports it; 0: not known
  int pixelHeight = 0;
  bool operator==(const TerminalSize&) const = default;
};

// DECSCUSR shapes; the card's cursor blinks.
inline constexpr int kCursorBlinkingBlock = 1;
inline constexpr int kCursorBlinkingUnderline = 3;

class ScreenMirror {
 public:
  ScreenMirror(const TerminalProfile& profile, std::string programName);

  void Refresh(const Adapter& adapter, TerminalSize size, std::string& out);
  // What the terminal shows is no longer known (it was cleared or written by someone else):
  // the next Refresh clears it and draws every cell, and the cursor as well.
  void Invalidate() {
    clearNeeded_ = true;
    cursorVisible_.reset();
    cursorBlock_.reset();
  }
  // Whether a terminal of `size` holds the whole virtual screen.
  static bool Fits(const Adapter& adapter, TerminalSize size);

  bool ShowingNotice() const { return showingNotice_; }

 private:
  // Colours and effects of a cell as the terminal draws them.
  struct Pen {
    std::uint8_t fg = 7, bg = 0;
    bool blink = false, underline = false;
    bool operator==(const Pen&) const = default;
  };
  struct Cell {
    char32_t ch = 0;  // 0: not known
    Pen pen;
    bool operator==(const Cell&) const = default;
  };

  Pen PenFor(const Adapter& adapter, std::uint8_t attr) const;
  Cell CellFor(const Adapter& adapter, int row, int col);
  void ShowNotice(const Adapter& adapter, TerminalSize size, std::string& out);
  void StartAfresh(int rows, int cols, std::string& out);
  void DrawCell(int row, int col, const Cell& cell, std::string& out);
  void MoveTo(int row, int col, std::string& out);
  void SetPen(const Pen& pen, std::string& out);
  void PlaceCursor(const Adapter& adapter, std::string& out);
  std::string ColourParameters(const Pen& to) const;

  TerminalProfile profile_;
  std::string programName_;
  NearestGlyphs glyphs_;
  bool clearNeeded_ = true;
  bool showingNotice_ = false;
  TerminalSize size_;
  int rows_ = 0, cols_ = 0;
  std::vector<Cell> shown_;
  std::optional<Pen> pen_;                           // not known after a clear
  int atRow_ = -1, atCol_ = -1;                      // the terminal's cursor; -1 not known
  std::optional<bool> cursorVisible_, cursorBlock_;  // not known at first
  std::string notice_;
};

}  // namespace kf
