// The card shown on the terminal: its text screen through the mirror (only the cells that
// changed), or, where the terminal draws pictures (sixel graphics or the kitty graphics
// protocol) and a font block other than the standard one may be on the screen (a block
// specifier other than 00h), the card's own picture over the text area. After the first
// picture only what changed is sent: nothing for the same picture, the changed sixel lines, or
// the changed cells as small kitty images over the first one; the whole picture again when
// more than half of it changed. When the block specifier is 00h again, the text screen comes
// back whole, and a kitty picture is deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/render/render.h"
#include "frontend/terminal/screen_mirror.h"
#include "frontend/terminal/terminal_quirks.h"
#include "frontend/terminal/terminal_session.h"

namespace kf {

// The kitty image that holds the whole picture; the changed parts are images of the ids
// after it.
inline constexpr std::uint32_t kKittyPictureId = 0x6B66;
inline constexpr std::uint32_t kKittyPicturePlacement = 1;
// Changed parts kept over the whole picture at most; one more sends the whole picture again.
inline constexpr std::size_t kMaxKittyParts = 64;

// KF_GRAPHICS_SCALE: a whole-number scale of the card's picture (1 to kMaxPictureScale), or 0
// (unset or empty) for the largest that fits. False with `error` saying why.
bool ParsePictureScale(const char* value, int& scale, std::string& error);

class TerminalDisplay {
 public:
  TerminalDisplay(TerminalSession& session, const TerminalProfile& profile, Adapter adapter,
                  std::string programName);

  // Pictures in sixel graphics from now on, with text cells of that many pixels as the terminal
  // answered (0: not answered; the cell is then worked out from the terminal's size).
  void UseSixel(int cellWidth, int cellHeight);
  // Pictures in the kitty graphics protocol from now on (the terminal answered its query, or
  // it was chosen), with text cells of that many pixels as for UseSixel.
  void UseKitty(int cellWidth, int cellHeight);
  // The picture's scale from now on, as ParsePictureScale gives it.
  void SetPictureScale(int scale);
  // What sets and resets sixel display mode on this terminal, where it reads it otherwise.
  void SetSixelDisplayMode(std::string_view on, std::string_view off) {
    displayModeOn_ = on;
    displayModeOff_ = off;
  }

  // Sends what changed on the card since the last time.
  void Refresh();

  // Where a pointer report at terminal cell (col, row) lands on the card: the same cell on the
  // text screen and where each card cell lies on a terminal cell, the card cell under it where
  // the picture stands centred at a scale of its own; false off the picture.
  bool CardCellAt(int col, int row, int& cardCol, int& cardRow) const;

 private:
  enum class Protocol { kNone, kSixel, kKitty };
  struct CellRect {
    int row = 0, col = 0, rows = 0, cols = 0;  // terminal cells
    bool Covers(const CellRect& other) const;
  };
  struct KittyPart {
    std::uint32_t id = 0;
    CellRect cells;
  };

  void Use(Protocol protocol, int cellWidth, int cellHeight);
  bool PictureWanted(TerminalSize size);
  // False where the terminal told nothing and the card's own cell is left.
  bool CellPixels(TerminalSize size, int& width, int& height) const;
  bool SendPicture(TerminalSize size);
  bool AppendWhole(bool clear);
  bool AppendSixel(const std::vector<bool>& lines);
  int LastRowTop() const;
  bool AppendSixelChanges();
  bool AppendKittyChanges();
  std::vector<CellRect> ChangedCells() const;
  bool AppendKittyPart(const CellRect& rect);
  void ForgetKittyParts();
  void SendText(TerminalSize size);

  TerminalSession& session_;
  TerminalProfile profile_;
  Adapter adapter_;
  ScreenMirror mirror_;
  bool drawn_ = false;
  std::uint32_t drawnGeneration_ = 0;
  TerminalSize drawnSize_;
  std::string out_;
  Protocol protocol_ = Protocol::kNone;
  int cellWidth_ = 0, cellHeight_ = 0;  // as the terminal answered
  int forcedScale_ = 0;
  std::string_view displayModeOn_ = kSixelDisplayModeOn, displayModeOff_ = kSixelDisplayModeOff;
  Frame frame_;
  std::unique_ptr<AdapterState> snapshot_;  // the card as the picture is drawn from it

  // What the terminal shows: a picture (not the mirror's text), in which protocol, laid out
  // how, on cells of what size, and its pixels.
  bool pictureShown_ = false;
  Protocol shownProtocol_ = Protocol::kNone;
  PictureLayout shownLayout_;
  TerminalCells shownCells_;
  ScreenGeometry shownGeometry_;
  Frame shown_;
  Frame canvas_;         // the picture being sent
  TerminalCells cells_;  // and the terminal's cells it is sent to
  bool cellsKnown_ = false;
  // The kitty parts over the whole picture, and what the whole picture cost.
  std::vector<KittyPart> kittyParts_;
  std::uint32_t nextKittyId_ = kKittyPictureId + 1;
  std::size_t wholeBytes_ = 0;
};

}  // namespace kf
