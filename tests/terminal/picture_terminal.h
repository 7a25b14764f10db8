// A terminal for tests that keeps the pixels of the pictures sent to it: sixel images (read
// back by libsixel's sixel2png, each at the top left in display mode or at the cursor in
// scrolling mode, only its lines that set pixels drawn, as a terminal leaves the others), and
// kitty graphics images (the PNG of the chunks, placed at the cursor, replaced by id, deleted),
// with cursor moves, clears and scrolling down. What it shows is compared with the card's
// picture.
#pragma once

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/render/render.h"
#include "tests/render/png_reader.h"
#include "tests/render/sixel_decode.h"

namespace kf {

class PictureTerminal {
 public:
  // What no picture has drawn: a colour the card never has.
  static constexpr Rgb kNothing{1, 2, 3};

  struct SixelImage {
    int top = 0, left = 0;          // where it went, in pixels
    std::vector<int> paintedLines;  // its lines that set pixels
    int width = 0, height = 0;
  };
  struct KittyImage {
    std::uint32_t id = 0;
    int row = 0, col = 0;  // the cell it was placed at
    Frame pixels;
  };

  PictureTerminal(int rows, int cols, int cellWidth, int cellHeight, std::string dir)
      : rows_(rows),
        cols_(cols),
        cellWidth_(cellWidth),
        cellHeight_(cellHeight),
        dir_(std::move(dir)) {
    sixels_.Resize(cols * cellWidth, rows * cellHeight);
    Fill(sixels_, 0, sixels_.height);
  }

  // Applies `bytes`; false with `error` when a picture in them cannot be read.
  bool Apply(std::string_view bytes, std::string& error) {
    sixelsSent.clear();
    kittySent.clear();
    for (std::size_t at = 0; at < bytes.size();) {
      if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) {
        ++at;
        continue;
      }
      const char kind = bytes[at + 1];
      if (kind == '[') {
        at = Csi(bytes, at + 2);
      } else if (kind == 'P' || kind == '_') {
        const std::size_t end = bytes.find("\x1b\\", at);
        if (end == std::string_view::npos) {
          error = "a picture without its end";
          return false;
        }
        const std::string_view body = bytes.substr(at + 2, end - at - 2);
        if (!(kind == 'P' ? Sixel(body, error) : Kitty(body, error))) return false;
        at = end + 2;
      } else {
        at += 2;
      }
    }
    return true;
  }

  // The pixels shown: the sixel pixels, and the kitty images over them by id.
  Frame Screen() const {
    Frame screen = sixels_;
    std::vector<const KittyImage*> order;
    for (const auto& [id, image] : kitty_) order.push_back(&image);
    for (const KittyImage* image : order)
      Put(image->pixels, image->row * cellHeight_, image->col * cellWidth_, screen);
    return screen;
  }

  std::size_t KittyImagesShown() const { return kitty_.size(); }

  // What the last Apply drew.
  std::vector<SixelImage> sixelsSent;
  std::vector<KittyImage> kittySent;

 private:
  static void Put(const Frame& image, int top, int left, Frame& screen) {
    for (int y = 0; y < image.height && top + y < screen.height; ++y)
      for (int x = 0; x < image.width && left + x < screen.width; ++x)
        Set(screen, left + x, top + y, image.At(x, y));
  }
  static void Set(Frame& frame, int x, int y, Rgb colour) {
    std::uint8_t* pixel = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
  }
  static void Fill(Frame& frame, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < frame.width; ++x) Set(frame, x, y, kNothing);
  }

  std::size_t Csi(std::string_view bytes, std::size_t at) {
    const std::size_t start = at;
    while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7E)) ++at;
    if (at >= bytes.size()) return at;
    const std::string params(bytes.substr(start, at - start));
    const char final = bytes[at];
    std::vector<int> n;
    std::string part;
    for (char c : params + ";") {
      if (c == ';') {
        n.push_back(part.empty() ? 0 : std::stoi(part));
        part.clear();
      } else if (c >= '0' && c <= '9') {
        part += c;
      }
    }
    const auto arg = [&](std::size_t i) { return i < n.size() && n[i] > 0 ? n[i] : 1; };
    if (final == 'H') {
      row_ = std::min(arg(0), rows_) - 1;
      col_ = std::min(arg(1), cols_) - 1;
    } else if (final == 'J' && !n.empty() && n[0] == 2) {
      Fill(sixels_, 0, sixels_.height);
    } else if (final == 'T') {
      ScrollDown(arg(0) * cellHeight_);
    } else if ((final == 'h' || final == 'l') && params == "?80") {
      displayMode_ = final == 'h';
    }
    return at + 1;
  }

  void ScrollDown(int pixels) {
    Frame moved = sixels_;
    Fill(moved, 0, std::min(pixels, moved.height));
    for (int y = pixels; y < moved.height; ++y)
      for (int x = 0; x < moved.width; ++x) Set(moved, x, y, sixels_.At(x, y - pixels));
    sixels_ = std::move(moved);
  }

  // The sixel lines that set a pixel: a data character other than '?' between two '-'.
  static std::vector<int> PaintedLines(std::string_view body) {
    std::vector<int> lines;
    int line = 0;
    bool painted = false;
    const std::size_t data = body.find('q');
    for (std::size_t at = data + 1; at < body.size(); ++at) {
      const char c = body[at];
      if (c == '#' || c == '"' || c == '!') {
        while (at + 1 < body.size() &&
               ((body[at + 1] >= '0' && body[at + 1] <= '9') || body[at + 1] == ';'))
          ++at;
      } else if (c == '-') {
        if (painted) lines.push_back(line);
        ++line;
        painted = false;
      } else if (c > '?' && c <= '~') {
        painted = true;
      }
    }
    if (painted) lines.push_back(line);
    return lines;
  }

  bool Sixel(std::string_view body, std::string& error) {
    Frame decoded;
    if (!DecodeSixel("\x1bP" + std::string(body) + "\x1b\\", dir_, decoded, error)) return false;
    SixelImage image;
    image.top = displayMode_ ? 0 : row_ * cellHeight_;
    image.left = displayMode_ ? 0 : col_ * cellWidth_;
    image.paintedLines = PaintedLines(body);
    image.width = decoded.width;
    image.height = decoded.height;
    for (int line : image.paintedLines)
      for (int y = line * 6; y < std::min(line * 6 + 6, decoded.height); ++y)
        for (int x = 0; x < decoded.width; ++x)
          if (image.top + y < sixels_.height && image.left + x < sixels_.width)
            Set(sixels_, image.left + x, image.top + y, decoded.At(x, y));
    sixelsSent.push_back(image);
    return true;
  }

  static std::map<char, std::string> Keys(std::string_view keys) {
    std::map<char, std::string> out;
    std::size_t at = 0;
    while (at < keys.size()) {
      std::size_t end = keys.find(',', at);
      if (end == std::string_view::npos) end = keys.size();
      const std::string_view pair = keys.substr(at, end - at);
      if (pair.size() >= 2 && pair[1] == '=') out[pair[0]] = std::string(pair.substr(2));
      at = end + 1;
    }
    return out;
  }

  bool Kitty(std::string_view body, std::string& error) {
    if (body.empty() || body[0] != 'G') return true;
    const std::size_t semicolon = body.find(';');
    const auto keys = Keys(body.substr(
        1, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - 1));
    const std::string_view payload =
        semicolon == std::string_view::npos ? std::string_view{} : body.substr(semicolon + 1);
    if (payload.size() > 4096) {
      error = "a kitty chunk of " + std::to_string(payload.size()) + " bytes";
      return false;
    }
    if (keys.count('q') == 0 || keys.at('q') != "2") {
      error = "a kitty command the terminal would answer";
      return false;
    }
    if (keys.count('a') && keys.at('a') == "d") {
      const std::string what = keys.count('d') ? keys.at('d') : "a";
      if (what == "A" || what == "a") kitty_.clear();
      if (what == "I" || what == "i")
        kitty_.erase(static_cast<std::uint32_t>(std::stoul(keys.at('i'))));
      return true;
    }
    if (keys.count('a')) {  // the first chunk
      pending_ = keys;
      payload_.clear();
    }
    payload_ += payload;
    if (keys.count('m') && keys.at('m') == "1") return true;
    std::string png;
    if (!DecodeBase64(payload_, png)) {
      error = "kitty payload is not base64";
      return false;
    }
    const std::string file = dir_ + "/kitty.png";
    std::ofstream(file, std::ios::binary) << png;
    KittyImage image;
    if (!ReadPng(file, image.pixels, error)) return false;
    image.id = pending_.count('i') ? static_cast<std::uint32_t>(std::stoul(pending_.at('i'))) : 0;
    image.row = row_;
    image.col = col_;
    kitty_[image.id] = image;  // the same id replaces the image
    kittySent.push_back(std::move(image));
    return true;
  }

  int rows_, cols_, cellWidth_, cellHeight_;
  std::string dir_;
  int row_ = 0, col_ = 0;
  bool displayMode_ = false;
  Frame sixels_;
  std::map<std::uint32_t, KittyImage> kitty_;  // by id: a later one over an earlier one
  std::map<char, std::string> pending_;
  std::string payload_;
};

}  // namespace kf
