// Frames in the kitty graphics protocol (kitty, Ghostty, WezTerm, Konsole): a PNG sent in base64
// chunks inside APC commands (ESC _ G ... ESC \), drawn at the cursor's cell. The PNG is written
// here with zlib, a palette image where the colours fit one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/render/render.h"

namespace kf {

// The largest base64 payload one command may carry.
inline constexpr std::size_t kKittyChunkBytes = 4096;

struct KittyPlacement {
  std::uint32_t imageId = 0;      // 0: none, for an image never replaced or deleted
  std::uint32_t placementId = 0;  // 0: none
  bool cursorStays = false;       // the cursor does not move past the image (no scrolling)
};

// Appends `frame` as a PNG transmitted and placed at the cursor in one command, in chunks of
// at most kKittyChunkBytes; the terminal sends no reply (q=2). Sending an image id that is
// already shown replaces that image in place. False, with `error` saying why and nothing
// appended, when it cannot be encoded.
bool AppendKittyImage(const Frame& frame, const KittyPlacement& placement, std::string& out,
                      std::string& error);

// Deletes the image of that id with its placements, and frees its data.
std::string KittyDeleteImage(std::uint32_t imageId);
// Deletes every placement on the screen, and frees the images' data.
inline constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace kf
