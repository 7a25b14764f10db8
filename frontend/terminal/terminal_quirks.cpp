#include "frontend/terminal/terminal_quirks.h"

#include <algorithm>
#include <charconv>

namespace kf {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The terminals that differ, and the versions before which they do.
struct QuirkRow {
  std::string_view name;
  std::vector<long> before;  // the first version without the quirks; empty: every version
  TerminalQuirks quirks;
};

const std::vector<QuirkRow>& QuirkTable() {
  static const std::vector<QuirkRow> table = {
      {"XTerm", {369}, {.sixelDisplayModeReversed = true}},
  };
  return table;
}

bool Before(const std::vector<long>& version, const std::vector<long>& limit) {
  return std::lexicographical_compare(version.begin(), version.end(), limit.begin(), limit.end());
}

}  // namespace

// The name runs to the first space or parenthesis; the version is the first run of numbers
// after it joined by dots or dashes (a commit name after them is no part of it).
TerminalIdentity IdentityFromVersion(std::string_view text) {
  TerminalIdentity identity;
  const std::size_t nameEnd = std::min(text.find_first_of(" ("), text.size());
  identity.name = std::string(text.substr(0, nameEnd));
  std::string_view rest = text.substr(nameEnd);
  while (!rest.empty() && !IsDigit(rest[0])) rest.remove_prefix(1);
  while (!rest.empty() && IsDigit(rest[0])) {
    long number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error != std::errc()) break;  // beyond a long: the rest says nothing we use
    identity.version.push_back(number);
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    if (rest.size() < 2 || (rest[0] != '.' && rest[0] != '-')) break;
    rest.remove_prefix(1);
  }
  return identity;
}

// A terminal that gave no version is not taken for an old one.
TerminalQuirks QuirksOf(const TerminalIdentity& identity) {
  for (const QuirkRow& row : QuirkTable())
    if (identity.name == row.name &&
        (row.before.empty() || (!identity.version.empty() && Before(identity.version, row.before))))
      return row.quirks;
  return {};
}

std::string_view SixelDisplayModeOn(const TerminalQuirks& quirks) {
  return quirks.sixelDisplayModeReversed ? kSixelDisplayModeOff : kSixelDisplayModeOn;
}

std::string_view SixelDisplayModeOff(const TerminalQuirks& quirks) {
  return quirks.sixelDisplayModeReversed ? kSixelDisplayModeOn : kSixelDisplayModeOff;
}

}  // namespace kf
