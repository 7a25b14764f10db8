#include "kfscreen/pixel_commands.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "frontend/render/kitty_image.h"
#include "frontend/render/png_file.h"
#include "frontend/render/render.h"
#include "frontend/render/sixel_image.h"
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

constexpr const char* kTerminalPictureUsage =
    "usage: kfscreen show --sixel|--kitty [--blink-off] [--cursor-off] [--scale N]\n";

// What to draw: the picture's phase and scale, and where to (a file for png).
struct PictureRequest {
  std::string file;
  BlinkPhase phase;
  int scale = 1;
};

// Fills `request` from the arguments of `command` (png, with one FILE; or show --sixel or
// --kitty, which is among them); false after a message on `err`.
bool ParsePictureArguments(const std::vector<std::string>& args, bool wantsFile,
                           const char* command, const char* usage, std::ostream& err,
                           PictureRequest& request) {
  bool haveFile = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--blink-off") {
      request.phase.characters = false;
    } else if (arg == "--cursor-off") {
      request.phase.cursor = false;
    } else if ((arg == "--sixel" || arg == "--kitty") && !wantsFile) {
      continue;
    } else if (arg == "--scale") {
      const auto scale =
          i + 1 < args.size() ? WholeNumber(args[i + 1], 1, kMaxScale) : std::nullopt;
      if (!scale) {
        err << "kfscreen " << command << ": --scale takes a whole number from 1 to " << kMaxScale
            << "\n";
        return false;
      }
      request.scale = static_cast<int>(*scale);
      ++i;
    } else if ((arg.size() > 1 && arg[0] == '-') || !wantsFile) {
      err << "kfscreen " << command << ": unknown " << (wantsFile ? "option " : "argument ") << arg
          << "\n"
          << usage;
      return false;
    } else if (haveFile) {
      err << "kfscreen " << command << ": one FILE only\n" << usage;
      return false;
    } else {
      request.file = arg;
      haveFile = true;
    }
  }
  if (wantsFile && (!haveFile || request.file.empty())) {
    err << usage;
    return false;
  }
  return true;
}

Frame PictureOf(const Adapter& adapter, const PictureRequest& request) {
  const Frame frame = RenderScreen(adapter, request.phase);
  return request.scale > 1 ? ScaleFrame(frame, request.scale) : frame;
}

}  // namespace

int PngCommand(ScreenCommandContext& context) {
  PictureRequest request;
  if (!ParsePictureArguments(context.args, true, "png", kPngUsage, context.err, request)) return 2;
  std::string error;
  if (!WritePng(PictureOf(context.adapter, request), request.file, error)) {
    context.err << "kfscreen png: cannot write " << request.file << ": " << error << "\n";
    return 1;
  }
  return 0;
}

int TerminalPictureCommand(ScreenCommandContext& context) {
  PictureRequest request;
  if (!ParsePictureArguments(context.args, false, "show", kTerminalPictureUsage, context.err,
                             request))
    return 2;
  const bool kitty =
      std::find(context.args.begin(), context.args.end(), "--kitty") != context.args.end();
  const bool sixel =
      std::find(context.args.begin(), context.args.end(), "--sixel") != context.args.end();
  if (kitty && sixel) {
    context.err << "kfscreen show: --sixel or --kitty, not both\n" << kTerminalPictureUsage;
    return 2;
  }
  std::string picture, error;
  const Frame frame = PictureOf(context.adapter, request);
  // A kitty image moves the cursor below itself, as text would.
  if (!(kitty ? AppendKittyImage(frame, KittyPlacement{}, picture, error)
              : AppendSixel(frame, picture, error))) {
    context.err << "kfscreen show: " << error << "\n";
    return 1;
  }
  context.out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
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
