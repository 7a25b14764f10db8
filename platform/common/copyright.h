#pragma once
// The maker's notice shown by the suite's programs.
namespace kf {
inline constexpr const char* kCopyrightNotice = "Copyright (c) 2026 the kfont developers";
}
