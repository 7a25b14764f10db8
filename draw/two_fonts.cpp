// Two fonts open at once: the one shown is the editor's state, the other waits whole (its
// file, its history, its unsaved mark, its half) until Tab brings it back.
#include "draw/kfdraw.h"

namespace kf {

void SwitchFont(DrawKits& kits, DrawState& state) {
  if (!state.otherFont) return RefusalBeep(kits);
  OpenDrawnFont& other = *state.otherFont;
  std::swap(state.font, other.font);
  std::swap(state.origin, other.origin);
  std::swap(state.fileName, other.fileName);
  std::swap(state.history, other.history);
  state.shownFont = 3 - state.shownFont;
  state.drag.reset();
  ShowWholeFontAgain(kits, state);
}

}  // namespace kf
