// Decodes the bytes a terminal sends for keys and for the mouse into BIOS key events: the
// sequences of xterm and its followers, the Linux console, rxvt, tmux and screen, plus any key
// strings the terminal's own description adds. The terminal's answers to the front end's
// queries (see terminal_keyboard.h) are noted, never taken for keys. Time is passed in,
// so a lone Escape is told from the start of a sequence without sleeping, and the class does
// no input or output.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common/text_screen.h"
#include "platform/machine/machine.h"

namespace kf {

using Millis = std::int64_t;

// How long a lone Escape waits for the rest of a sequence: long enough for the bytes of one
// key to arrive together over a slow link, short enough not to be noticed.
inline constexpr Millis kEscapeWaitMs = 40;

// A text cell of this many pixels is taken for a reply that went wrong.
inline constexpr int kMaxCellWidth = 64, kMaxCellHeight = 128;

// A terminal's report on one of its modes (DECRQM's answer).
enum class ModeReport {
  kNotAnswered,
  kNotRecognized,  // 0
  kSet,            // 1
  kReset,          // 2
  kAlwaysSet,      // 3: set, and cannot be changed
  kAlwaysReset,    // 4
};

// The longest terminal name and version kept from an XTVERSION answer.
inline constexpr std::size_t kMaxVersionText = 80;

// What the terminal has answered so far.
struct TerminalAnswers {
  bool deviceAttributes = false;  // the primary device attributes (ESC [ ? ... c) came
  bool sixel = false;             // and listed 4: the terminal draws sixel graphics
  int cellWidth = 0;              // pixels of a text cell (ESC [ 6 ; height ; width t),
  int cellHeight = 0;             // 0 while not answered
  bool kittyGraphics = false;     // the kitty graphics query came back OK
  ModeReport metaSendsEscape = ModeReport::kNotAnswered;  // mode 1036
  std::string version{};  // the terminal's name and version (XTVERSION), printable ASCII only
  bool operator==(const TerminalAnswers&) const = default;
};

class KeyParser {
 public:
  explicit KeyParser(Millis escapeWaitMs = kEscapeWaitMs) : escapeWaitMs_(escapeWaitMs) {}

  // A terminal's own string for a key; strings that do not start with Escape are ignored.
  void AddKeyString(std::string_view bytes, KeyEvent event);

  // The byte that suspends the program (Ctrl-Z where the terminal's modes have it); it is no
  // key but a request that TakeSuspendRequest reports.
  void SetSuspendByte(std::optional<std::uint8_t> byte) { suspendByte_ = byte; }
  bool TakeSuspendRequest();

  // Replies are owed to queries sent at `sentAt`, until the device attributes come (they are
  // asked last, and terminals answer in order). Until `windowMs` after `sentAt`, bytes from an
  // Escape on wait for the rest however long it takes (a lone Escape is settled when that time
  // is over). After it, while replies are still owed, a lone Escape waits as usual, but what
  // follows ESC [ (and an XTVERSION or kitty answer) is held as a reply for as long as it
  // takes to be whole, so a late reply in pieces never becomes keys.
  void ExpectReplies(Millis sentAt, Millis windowMs);
  bool RepliesOwed() const { return repliesOwed_; }
  const TerminalAnswers& Answers() const { return answers_; }

  // Bytes that arrived at `now`.
  void Feed(std::string_view bytes, Millis now);
  // The next whole event, if there is one by `now`.
  std::optional<KeyEvent> Next(Millis now);
  // How long to wait for more bytes before Next can settle the bytes it holds; -1 when it
  // holds none (wait for as long as it takes).
  Millis WaitMs(Millis now) const;
  // Forgets the bytes and events not yet read (the keyboard buffer is emptied).
  void Clear();
  // Mouse reports as pointer events with their cell (press, drag, release, wheel) instead of
  // the window kit's mouse codes.
  void SetPointerReports(bool on) { pointerReports_ = on; }

 private:
  enum class Outcome { kDone, kIncomplete };

  Outcome DecodeHead(bool timedOut);
  Outcome DecodeEscape(bool timedOut);
  Outcome DecodeKeyString(bool timedOut, bool& matched);
  Outcome DecodeCsi(bool timedOut);
  Outcome DecodeSs3(bool timedOut);
  Outcome DecodeLegacyMouse(bool timedOut);
  Outcome DecodeUtf8Char(bool timedOut);
  Outcome DecodeString(bool timedOut, std::size_t bodyStart);
  Outcome NeedMore(bool timedOut, bool maybeReply);
  Millis SettleAt() const;
  void MapString(char introducer, std::string_view body);
  void MapCsi(std::string_view params, char final);
  bool MapReply(std::string_view params, char final);
  void MapSgrMouse(std::string_view params, char final);
  void MouseReport(int button, int col, int row, bool motion, bool release);
  void EmitPointer(int code, int col, int row, bool release);
  void Emit(KeyEvent event, std::size_t consumed);
  void Drop(std::size_t consumed) { pending_.erase(0, consumed); }

  Millis escapeWaitMs_;
  std::string pending_;
  std::deque<KeyEvent> events_;
  Millis lastByteAt_ = 0;
  std::vector<std::pair<std::string, KeyEvent>> keyStrings_;
  int mouseCol_ = -1, mouseRow_ = -1;
  bool pointerReports_ = false;
  std::optional<std::uint8_t> suspendByte_;
  bool suspendRequested_ = false;
  bool repliesOwed_ = false;
  Millis windowEnd_ = 0;
  bool holdingReply_ = false;  // what is held can only be settled by more bytes
  TerminalAnswers answers_;
};

}  // namespace kf
