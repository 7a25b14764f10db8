// The kfscreen commands that show the card's pixels: a PNG file, the live window.
#pragma once

#include "kfscreen/commands.h"

namespace kf {

int PngCommand(ScreenCommandContext& context);
int WindowCommand(ScreenCommandContext& context);

}  // namespace kf
