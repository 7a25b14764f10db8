// The adapter outlives a program: its whole state is one file, mapped shared, so what one
// program leaves on the card is there for the next and for a live viewer. Programs sharing it
// keep their services apart with the card's lock.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "platform/adapter/adapter.h"
#include "platform/adapter/adapter_state.h"

namespace kf {

// The exit status of a program whose adapter file was cut short under it.
inline constexpr int kAdapterLostStatus = 1;

class MappedAdapter {
 public:
  // Maps the adapter file at `path`, creating it as a freshly powered VGA when missing. A file
  // that is not a valid adapter is replaced by a fresh one, with a line on `warnings`; that
  // choice is made once, by whichever program holds the file's lock first. A file that is not
  // the user's own, not a regular file, has other names (hard links) or is reached through a
  // symbolic link is refused: the result is null and `error` says why.
  static std::unique_ptr<MappedAdapter> Open(const std::string& path, std::ostream& warnings,
                                             std::string& error);
  // The user's adapter: $KF_ADAPTER, else `adapter` in the private directory, which is opened
  // without following a symbolic link and checked as opened.
  static std::unique_ptr<MappedAdapter> OpenUsers(std::ostream& warnings, std::string& error);
  ~MappedAdapter();
  MappedAdapter(const MappedAdapter&) = delete;
  MappedAdapter& operator=(const MappedAdapter&) = delete;

  AdapterState& State() { return *state_; }
  // The card with the lock that keeps this program's services apart from the others'.
  Adapter Card() { return Adapter(*state_, &lock_); }

 private:
  MappedAdapter(int fd, AdapterState* state) : fd_(fd), state_(state), lock_(*state) {}
  int fd_;
  AdapterState* state_;
  CardLock lock_;
};

// $KF_ADAPTER, or `adapter` in the user's private directory ($XDG_RUNTIME_DIR/kfont, else
// ~/.local/state/kfont), which is created 0700 when missing. Empty with `error` set when no
// safe place can be had.
std::string AdapterFilePath(std::string& error);

// Why a mapped state cannot be trusted, or empty when it is a valid adapter.
std::string ValidateAdapterState(const AdapterState& state);

}  // namespace kf
