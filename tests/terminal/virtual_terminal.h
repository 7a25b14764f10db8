// A small terminal for tests: it takes the bytes the mirror sends (cursor moves, SGR colours,
// clears, cursor shape and visibility, UTF-8 text) and keeps the grid they draw, so a test
// compares what a person would see with the card.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/terminal/bios_keys.h"

namespace kf {

class VirtualTerminal {
 public:
  struct Pen {
    int fg = -1, bg = -1;  // -1: the terminal's default
    bool bold = false, blink = false, underline = false;
  };
  struct Cell {
    std::string text = " ";
    Pen pen;
  };

  VirtualTerminal(int rows, int cols)
      : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)) {}

  void Apply(std::string_view bytes) {
    while (!bytes.empty()) {
      if (bytes[0] == '\x1b') {
        bytes = Escape(bytes.substr(1));
      } else if (bytes[0] == '\r') {
        col_ = 0;
        bytes.remove_prefix(1);
      } else if (bytes[0] == '\n') {
        if (row_ + 1 < rows_)
          ++row_;
        else
          ++scrolls;
        bytes.remove_prefix(1);
      } else {
        const Utf8Char decoded = DecodeUtf8(bytes);
        const std::size_t length = decoded.length == 0 ? bytes.size() : decoded.length;
        Put(std::string(bytes.substr(0, length)));
        bytes.remove_prefix(length);
      }
    }
  }

  const Cell& At(int row, int col) const {
    return cells_[static_cast<std::size_t>(row * cols_ + col)];
  }
  std::string RowText(int row, int cols = -1) const {
    std::string text;
    for (int col = 0; col < (cols < 0 ? cols_ : cols); ++col) text += At(row, col).text;
    return text;
  }
  int Row() const { return row_; }
  int Col() const { return col_; }

  bool cursorVisible = true;
  int cursorShape = 0;  // DECSCUSR
  bool autoWrap = true;
  int scrolls = 0;  // line feeds on the last row: the screen would have moved
  int wraps = 0;    // characters written past the last column with auto-wrap on

 private:
  void Put(std::string text) {
    if (col_ >= cols_) {
      if (autoWrap) ++wraps;
      col_ = cols_ - 1;
    }
    Cell& cell = cells_[static_cast<std::size_t>(row_ * cols_ + col_)];
    cell.text = std::move(text);
    cell.pen = pen_;
    if (col_ < cols_ - 1)
      ++col_;
    else if (autoWrap)
      col_ = cols_;  // a pending wrap
  }

  std::string_view Escape(std::string_view bytes) {
    if (bytes.empty()) return bytes;
    if (bytes[0] != '[') return bytes.substr(bytes[0] == '(' ? 2 : 1);
    std::size_t at = 1;
    while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7E)) ++at;
    if (at >= bytes.size()) return {};
    Control(std::string(bytes.substr(1, at - 1)), bytes[at]);
    return bytes.substr(at + 1);
  }

  static std::vector<int> Numbers(const std::string& params) {
    std::vector<int> numbers;
    std::string part;
    for (char c : params + ";") {
      if (c == ';') {
        numbers.push_back(part.empty() ? -1 : std::stoi(part));
        part.clear();
      } else if (c >= '0' && c <= '9') {
        part += c;
      }
    }
    return numbers;
  }

  void Control(const std::string& params, char final) {
    const std::vector<int> n = Numbers(params);
    auto arg = [&](std::size_t i, int fallback) {
      return i < n.size() && n[i] >= 0 ? n[i] : fallback;
    };
    const bool isPrivate = !params.empty() && params[0] == '?';
    switch (final) {
      case 'H':
        row_ = std::min(arg(0, 1), rows_) - 1;
        col_ = std::min(arg(1, 1), cols_) - 1;
        break;
      case 'C':
        col_ = std::min(col_ + arg(0, 1), cols_ - 1);
        break;
      case 'J':
        if (arg(0, 0) == 2)
          for (Cell& cell : cells_) cell = Cell{" ", pen_};
        break;
      case 'm':
        Sgr(n);
        break;
      case 'q':
        cursorShape = arg(0, 0);
        break;
      case 'h':
      case 'l':
        if (isPrivate && arg(0, 0) == 25) cursorVisible = final == 'h';
        if (isPrivate && arg(0, 0) == 7) autoWrap = final == 'h';
        break;
      default:
        break;
    }
  }

  void Sgr(const std::vector<int>& n) {
    for (int code : n) {
      if (code <= 0)
        pen_ = Pen{};
      else if (code == 1)
        pen_.bold = true;
      else if (code == 22)
        pen_.bold = false;
      else if (code == 4)
        pen_.underline = true;
      else if (code == 24)
        pen_.underline = false;
      else if (code == 5)
        pen_.blink = true;
      else if (code == 25)
        pen_.blink = false;
      else if (code >= 30 && code <= 37)
        pen_.fg = code - 30;
      else if (code >= 90 && code <= 97)
        pen_.fg = code - 90 + 8;
      else if (code >= 40 && code <= 47)
        pen_.bg = code - 40;
      else if (code >= 100 && code <= 107)
        pen_.bg = code - 100 + 8;
    }
  }

  int rows_, cols_;
  int row_ = 0, col_ = 0;
  Pen pen_;
  std::vector<Cell> cells_;
};

}  // namespace kf
