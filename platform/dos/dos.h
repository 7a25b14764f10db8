// What DOS and the run time give the programs: number conversion, the program's end by
// unwinding (never exit() deep in a call), and the run-time error report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kf {

// DOS error numbers and the run time's own.
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosInvalidAccess = 12;
inline constexpr int kRtlDiskReadError = 100;   // a fixed record read short
inline constexpr int kRtlDiskWriteError = 101;  // a fixed record written short
inline constexpr int kRtlFileNotOpen = 103;
inline constexpr int kCriticalErrorBase = 150;  // + DOS critical-error code
inline constexpr int kCriticalWriteProtect = kCriticalErrorBase + 0;
inline constexpr int kCriticalDriveNotReady = kCriticalErrorBase + 2;
inline constexpr int kCriticalWriteFault = kCriticalErrorBase + 10;  // the device took no more
inline constexpr int kCriticalGeneralFailure = kCriticalErrorBase + 12;

inline constexpr int kCtrlBreakStatus = 255;

// Thrown to end the program with a status; the runner catches it.
struct ProgramExit {
  int status;
};

// Thrown for a file error the run time tests; the runner writes the report.
struct RunTimeError {
  int code;
  std::string place;
};

[[noreturn]] void Halt(int status);
[[noreturn]] void RunError(int code, std::string place);

// "Runtime error 100 at PLACE." and a line end.
std::string RunTimeErrorReport(const RunTimeError& error);
// The exit status DOS gives for a run-time error.
int RunTimeErrorStatus(const RunTimeError& error);

// The run time's text-to-number conversion: leading blanks, an optional sign, then decimal
// digits (at most 2147483647) or "$" and hexadecimal digits (at most 32 bits; "-" negates),
// and nothing else. False, with 0, for any other text.
bool ConvertNumber(std::string_view text, std::int32_t& value);

// A DOS error number for an errno value; `path` tells a missing file from a missing path.
int DosErrorFromErrno(int error, const std::string& path = {});

}  // namespace kf
