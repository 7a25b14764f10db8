#include "kfscreen/pixel_commands.h"

#include <cstdlib>
#include <optional>

#include "frontend/render/png_file.h"
#include "frontend/render/render.h"
#include "frontend/window/live_window.h"

namespace kf {
namespace {

constexpr int kMaxScale = 4;
constexpr long kMaxTimeoutSeconds = 24L * 60 * 60;
constexpr const char* kPngUsage =
    "usage: kfscreen png FILE [--blink-off] [--cursor-off] [--scale N]\n";
constexpr const char* kWindowUsage = "usage: kfscreen window [--timeout SECONDS]\n";
// Tests read back what the window drew from this file.
constexpr const char* kFrameDumpVariable = "KF_WINDOW_FRAME_DUMP";

// A whole decimal number from `low` to `high`, or nothing.
std::optional<long> WholeNumber(const std::string& text, long low, long high) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const long value = std::stol(text);
  if (value < low || value > high) return std::nullopt;
  return value;
}

struct PngRequest {
  std::string file;
  BlinkPhase phase;
  int scale = 1;
};

// Fills `request` from the arguments; false after a message on `err`.
bool ParsePngArguments(const std::vector<std::string>& args, std::ostream& err,
                       PngRequest& request) {
  bool haveFile = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--blink-off") {
      request.phase.characters = false;
    } else if (arg == "--cursor-off") {
      request.phase.cursor = false;
    } else if (arg == "--scale") {
      const auto scale =
          i + 1 < args.size() ? WholeNumber(args[i + 1], 1, kMaxScale) : std::nullopt;
      if (!scale) {
        err << "kfscreen png: --scale takes a whole number from 1 to " << kMaxScale << "\n";
        return false;
      }
      request.scale = static_cast<int>(*scale);
      ++i;
    } else if (arg.size() > 1 && arg[0] == '-') {
      err << "kfscreen png: unknown option " << arg << "\n" << kPngUsage;
      return false;
    } else if (haveFile) {
      err << "kfscreen png: one FILE only\n" << kPngUsage;
      return false;
    } else {
      request.file = arg;
      haveFile = true;
    }
  }
  if (!haveFile || request.file.empty()) {
    err << kPngUsage;
    return false;
  }
  return true;
}

}  // namespace

int PngCommand(ScreenCommandContext& context) {
  PngRequest request;
  if (!ParsePngArguments(context.args, context.err, request)) return 2;
  Frame frame = RenderScreen(context.adapter, request.phase);
  if (request.scale > 1) frame = ScaleFrame(frame, request.scale);
  std::string error;
  if (!WritePng(frame, request.file, error)) {
    context.err << "kfscreen png: cannot write " << request.file << ": " << error << "\n";
    return 1;
  }
  return 0;
}

int WindowCommand(ScreenCommandContext& context) {
  LiveWindowOptions options;
  const std::vector<std::string>& args = context.args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--timeout") {
      const auto seconds =
          i + 1 < args.size() ? WholeNumber(args[i + 1], 1, kMaxTimeoutSeconds) : std::nullopt;
      if (!seconds) {
        context.err << "kfscreen window: --timeout takes a whole number of seconds from 1 to "
                    << kMaxTimeoutSeconds << "\n";
        return 2;
      }
      options.timeout = std::chrono::seconds(*seconds);
      ++i;
    } else {
      context.err << "kfscreen window: unknown argument " << args[i] << "\n" << kWindowUsage;
      return 2;
    }
  }
  if (const char* dump = std::getenv(kFrameDumpVariable); dump != nullptr)
    options.frameDumpPath = dump;
  std::string error;
  const int status = RunLiveWindow(context.adapter, options, error);
  if (status != 0) context.err << "kfscreen window: " << error << "\n";
  return status;
}

}  // namespace kf
