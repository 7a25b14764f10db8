// The kfscreen commands that show the card's pixels: a PNG file, a sixel image on standard
// output (show --sixel) or a kitty graphics image (show --kitty), the live window.
#pragma once

#include "kfscreen/commands.h"

namespace kf {

int PngCommand(ScreenCommandContext& context);
int TerminalPictureCommand(ScreenCommandContext& context);
int WindowCommand(ScreenCommandContext& context);

}  // namespace kf
