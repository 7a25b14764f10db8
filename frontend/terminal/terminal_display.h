// The card shown on the terminal: its text screen through the mirror (only the cells that
// changed), or, where the terminal draws sixel graphics and a font block other than the
// standard one may be on the screen (a block specifier other than 00h), the card's own
// picture as one sixel image over the text area, each card cell on a terminal cell. When the
// block specifier is 00h again, the text screen comes back whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontend/render/render.h"
#include "frontend/terminal/screen_mirror.h"
#include "frontend/terminal/terminal_session.h"

namespace kf {

// Sixel display mode (DECSDM): an image goes to the top left of the screen and never scrolls
// it, even when it reaches the last row. Set only while a picture is sent.
inline constexpr std::string_view kSixelDisplayModeOn = "\x1b[?80h";
inline constexpr std::string_view kSixelDisplayModeOff = "\x1b[?80l";

class TerminalDisplay {
 public:
  TerminalDisplay(TerminalSession& session, const TerminalProfile& profile, Adapter adapter,
                  std::string programName);

  // Pictures in sixel graphics from now on, with text cells of that many pixels as the terminal
  // answered (0: not answered; the cell is then worked out from the terminal's size).
  void UseSixel(int cellWidth, int cellHeight);
  bool UsesSixel() const { return sixel_; }
  // Pictures in the kitty graphics protocol from now on (the terminal answered its query, or
  // it was chosen), with text cells of that many pixels as for UseSixel.
  void UseKitty(int cellWidth, int cellHeight);
  bool UsesKitty() const { return kitty_; }
  // What sets and resets sixel display mode on this terminal, where it reads it otherwise.
  void SetSixelDisplayMode(std::string_view on, std::string_view off) {
    displayModeOn_ = on;
    displayModeOff_ = off;
  }

  // Sends what changed on the card since the last time.
  void Refresh();

 private:
  bool PictureWanted(TerminalSize size);
  void CellPixels(TerminalSize size, int& width, int& height) const;
  bool SendPicture(TerminalSize size);
  void SendText(TerminalSize size);

  TerminalSession& session_;
  TerminalProfile profile_;
  Adapter adapter_;
  ScreenMirror mirror_;
  bool drawn_ = false;
  std::uint32_t drawnGeneration_ = 0;
  TerminalSize drawnSize_;
  std::string out_;
  bool sixel_ = false;
  bool kitty_ = false;
  int cellWidth_ = 0, cellHeight_ = 0;
  std::string_view displayModeOn_ = kSixelDisplayModeOn, displayModeOff_ = kSixelDisplayModeOff;
  bool pictureShown_ = false;  // the terminal shows a picture, not the mirror's text
  Frame frame_;
  std::unique_ptr<AdapterState> snapshot_;  // the card as the picture is drawn from it
};

}  // namespace kf
