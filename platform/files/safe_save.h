// Saving a whole file so that it holds either all of the new bytes or all of the old ones,
// whatever fails and whoever else can write the directory. Used by the editors for their files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kf {

// Writes `bytes` as the whole content of the file `path` and returns kDosOk, or a DOS error
// number with `reason` set to a few words for the user ("disk full", "not your link").
//
// - The empty name writes standard output, unless that is the terminal.
// - Symbolic links are followed, so the link stays and its target gets the bytes, except a link
//   that the kernel's protected-symlinks rule would not follow: one in a sticky world-writable
//   directory owned by neither this user nor the directory's owner.
// - A device or a pipe is written directly.
// - A regular file is replaced: the bytes go to a new file beside it, flushed to the disk and
//   renamed over the name, all relative to the directory opened once; the name must then be
//   that new file. Mode, owner and group are kept.
// - Where a replacement would lose something (more than one hard link, an owner or group this
//   user cannot give) or cannot be made (the directory is not writable), the file is written in
//   place; its old bytes are kept in memory and put back if the write fails.
// - A signal that ends the program meanwhile removes the new file or puts the old bytes back.
int SaveFileSafely(const std::string& path, std::span<const std::uint8_t> bytes,
                   std::string& reason);

}  // namespace kf
