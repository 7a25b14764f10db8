// Fuzzes the terminal key decoder: any bytes, in any pieces, at any times, give only whole
// events and answers within their bounds, and nothing is held once the escape wait is over
// and no answers are owed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frontend/terminal/key_parser.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckEvent(const kf::KeyEvent& event) {
  if (event.mouse != 0)
    Check(event.mouse >= kf::kMouseUp && event.mouse <= kf::kMouseLeftButton && event.ch == 0);
  if (event.ctrlBreak) Check(event.ch == 0 && event.scan == 0 && event.mouse == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kf::KeyParser parser;
  parser.SetSuspendByte(0x1a);
  // The first pieces are answers, owed from time 0 with a window the first byte gives.
  if (size > 0 && (data[0] & 1) != 0) parser.ExpectReplies(0, data[0] >> 1);
  kf::Millis now = 0;
  std::size_t at = 0;
  // Each piece: a control byte (its low bits the piece's length, its high bits the time that
  // passed before it), then the piece.
  while (at < size) {
    const std::uint8_t control = data[at++];
    now += control >> 4;
    const std::size_t length = std::min<std::size_t>(1 + (control & 0x0F), size - at);
    parser.Feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now);
    at += length;
    while (auto event = parser.Next(now)) CheckEvent(*event);
    Check(parser.WaitMs(now) >= -1);
    (void)parser.TakeSuspendRequest();
  }
  const kf::TerminalAnswers& answers = parser.Answers();
  Check(answers.cellWidth >= 0 && answers.cellWidth <= kf::kMaxCellWidth);
  Check(answers.cellHeight >= 0 && answers.cellHeight <= kf::kMaxCellHeight);
  Check(!answers.sixel || answers.deviceAttributes);
  Check(!answers.deviceAttributes || !parser.RepliesOwed());
  Check(answers.version.size() <= kf::kMaxVersionText);
  for (char c : answers.version) Check(c >= 0x20 && c <= 0x7E);
  // Whatever is held settles: at once, or, for a reply still owed, once the fence comes.
  now += 1000;
  while (auto event = parser.Next(now)) CheckEvent(*event);
  if (parser.RepliesOwed()) {
    parser.Feed("\x1b\\\x1b[?1c", now);
    while (auto event = parser.Next(now)) CheckEvent(*event);
    now += 2 * kf::kEscapeWaitMs;
    while (auto event = parser.Next(now)) CheckEvent(*event);
  }
  Check(parser.WaitMs(now) == -1);
  return 0;
}
