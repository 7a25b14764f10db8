// Sixel images read back by libsixel's own decoder (sixel2png from libsixel-bin), so a test
// checks what another program makes of our bytes. Sixel colours are percentages, so each
// pixel is taken to the nearest colour of the card's palette.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "frontend/render/render.h"
#include "tests/render/png_reader.h"

namespace kf {

inline bool HaveSixelDecoder() { return access(KF_SIXEL2PNG, X_OK) == 0; }

inline Rgb NearestPaletteColour(Rgb colour) {
  Rgb best;
  long bestDistance = -1;
  for (const Rgb& candidate : kDefaultPalette) {
    const long dr = colour.r - candidate.r, dg = colour.g - candidate.g,
               db = colour.b - candidate.b;
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// Decodes `sixel` (one image) through files in `dir`.
inline bool DecodeSixel(const std::string& sixel, const std::string& dir, Frame& frame,
                        std::string& error) {
  const std::string in = dir + "/decode.six", out = dir + "/decode.png";
  std::ofstream(in, std::ios::binary) << sixel;
  const pid_t child = fork();
  if (child == 0) {
    execl(KF_SIXEL2PNG, "sixel2png", "-i", in.c_str(), "-o", out.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    error = "sixel2png failed";
    return false;
  }
  if (!ReadPng(out, frame, error)) return false;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const Rgb colour = NearestPaletteColour(frame.At(x, y));
      std::uint8_t* pixel = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
      pixel[0] = colour.r;
      pixel[1] = colour.g;
      pixel[2] = colour.b;
    }
  return true;
}

// The first pixel where two frames differ, for a failure message; empty when they are equal.
inline std::string FirstDifference(const Frame& got, const Frame& want) {
  if (got.width != want.width || got.height != want.height)
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", expected " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (!(got.At(x, y) == want.At(x, y)))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
  return {};
}

}  // namespace kf
