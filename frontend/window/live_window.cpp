#include "frontend/window/live_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "frontend/render/png_file.h"
#include "frontend/render/render.h"
#include "frontend/window/letterbox.h"
#include "frontend/window/sdl_library.h"

namespace kf {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRgbBytes = 3;

// Another process bumps the counter; read it afresh every time.
std::uint32_t GenerationOf(const AdapterState& shared) {
  return *static_cast<const volatile std::uint32_t*>(&shared.generation);
}

std::string TitleOf(const Adapter& adapter) {
  return "kfscreen window: " + std::string(adapter.Traits().name) + " " +
         std::to_string(adapter.Columns()) + "x" + std::to_string(adapter.TextRows());
}

// A span of source pixels that differ between two frames of the same size.
struct Span {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half open
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

Span ChangedSpan(const Frame& before, const Frame& after) {
  if (before.width != after.width || before.height != after.height)
    return {0, 0, after.width, after.height};
  Span span{after.width, after.height, 0, 0};
  const std::size_t rowBytes = static_cast<std::size_t>(after.width) * kRgbBytes;
  for (int y = 0; y < after.height; ++y) {
    const std::uint8_t* a = before.rgb.data() + static_cast<std::size_t>(y) * rowBytes;
    const std::uint8_t* b = after.rgb.data() + static_cast<std::size_t>(y) * rowBytes;
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    std::size_t first = 0, last = rowBytes;
    while (a[first] == b[first]) ++first;
    while (a[last - 1] == b[last - 1]) --last;
    span.x0 = std::min(span.x0, static_cast<int>(first / kRgbBytes));
    span.x1 = std::max(span.x1, static_cast<int>((last + kRgbBytes - 1) / kRgbBytes));
    span.y0 = std::min(span.y0, y);
    span.y1 = y + 1;
  }
  return span;
}

Span ClippedTo(const Span& span, const Frame& frame) {
  return {std::max(span.x0, 0), std::max(span.y0, 0), std::min(span.x1, frame.width),
          std::min(span.y1, frame.height)};
}

Span CellSpan(const ScreenGeometry& geometry, int row, int col) {
  return {col * geometry.cellWidth, row * geometry.cellHeight,
          std::min((col + 1) * geometry.cellWidth, geometry.width),
          std::min((row + 1) * geometry.cellHeight, geometry.height)};
}

// Draws into the window's own surface, no renderer: a change sends only its rectangle to the
// display, so the cursor's blink costs next to nothing even on a display without a GPU.
class SdlWindow {
 public:
  ~SdlWindow() {
    if (back_ != nullptr) sdl_.SDL_FreeSurface(back_);
    if (window_ != nullptr) sdl_.SDL_DestroyWindow(window_);
    if (started_) sdl_.SDL_Quit();
  }

  // Returns the exit status for a failure, or 0.
  int Open(const ScreenGeometry& geometry, std::string& error) {
    if (!LoadSdlLibrary(sdl_, error)) return 1;
    if (sdl_.SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = NoDisplay(sdl_.SDL_GetError());
      return kNoDisplayStatus;
    }
    started_ = true;
    if (!DisplayAskedFor()) {
      error = NoDisplay("no X11 or Wayland display found");
      return kNoDisplayStatus;
    }
    UseNativeFramebuffer();
    const int width = geometry.width;
    window_ =
        sdl_.SDL_CreateWindow("kfscreen window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              width, width * kAspectHeight / kAspectWidth, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
      error = NoDisplay(sdl_.SDL_GetError());
      return kNoDisplayStatus;
    }
    return 0;
  }

  // Shows `frame`, sending the display only what differs from the frame shown before; where
  // the caller knows the only place that can differ, `within` saves comparing the rest.
  bool Show(const Frame& frame, std::string& error, const Span* within = nullptr) {
    const Span span =
        within != nullptr && frame.width == shown_.width && frame.height == shown_.height
            ? *within
            : ChangedSpan(shown_, frame);
    shown_ = frame;
    if (back_ == nullptr) return Repaint(error);
    if (ClippedTo(span, frame).Empty()) return true;
    const SDL_Rect rect = DestinationOf(ClippedTo(span, frame));
    Scale(rect);
    return Send(&rect, error);
  }

  // Draws the whole window afresh: after a resize, or when it was uncovered.
  bool Repaint(std::string& error) {
    SDL_Surface* surface = sdl_.SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
      error = std::string("cannot draw in the window: ") + sdl_.SDL_GetError();
      return false;
    }
    if (surface->w <= 0 || surface->h <= 0) return true;  // nothing to see until it has a size
    if (back_ == nullptr || back_->w != surface->w || back_->h != surface->h) {
      if (back_ != nullptr) sdl_.SDL_FreeSurface(back_);
      back_ = sdl_.SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                  SDL_PIXELFORMAT_XRGB8888);
      if (back_ == nullptr) {
        error = std::string("cannot draw in the window: ") + sdl_.SDL_GetError();
        return false;
      }
    }
    box_ = Letterbox(back_->w, back_->h);
    sdl_.SDL_FillRect(back_, nullptr, sdl_.SDL_MapRGB(back_->format, 0, 0, 0));
    if (shown_.width > 0 && shown_.height > 0) Scale({box_.x, box_.y, box_.width, box_.height});
    return Send(nullptr, error);
  }

  void SetTitle(const std::string& title) { sdl_.SDL_SetWindowTitle(window_, title.c_str()); }

  // Handles every waiting event; false once the window is to close.
  bool HandleEvents(bool& needsRepaint) {
    SDL_Event event;
    while (sdl_.SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) return false;
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return false;
      if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          needsRepaint = true;
      }
    }
    return true;
  }

 private:
  static std::string NoDisplay(const std::string& why) {
    return "no display to open a window on (" + why +
           "); run it in a graphical session, or under xvfb-run";
  }

  // SDL falls back to its offscreen driver when it finds no display; that window is real only
  // when someone asked for the driver by name.
  bool DisplayAskedFor() const {
    const std::string driver =
        sdl_.SDL_GetCurrentVideoDriver() != nullptr ? sdl_.SDL_GetCurrentVideoDriver() : "";
    if (driver != "offscreen" && driver != "dummy") return true;
    const char* asked = sdl_.SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked != nullptr && *asked != '\0';
  }

  // X11 draws a window surface itself (shared memory). Left alone SDL would draw it through
  // OpenGL, which on a display without a GPU (Xvfb, remote X) is a software rasteriser that
  // costs several per cent of a core for each blink of the cursor.
  void UseNativeFramebuffer() {
    const char* driver = sdl_.SDL_GetCurrentVideoDriver();
    if (driver != nullptr &&
        (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "offscreen") == 0))
      sdl_.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }

  // The window pixels that show source pixels `span`, inside the letterbox.
  SDL_Rect DestinationOf(const Span& span) const {
    const int x0 = FirstOutputPixelOf(span.x0, box_.width, shown_.width);
    const int x1 = FirstOutputPixelOf(span.x1, box_.width, shown_.width);
    const int y0 = FirstOutputPixelOf(span.y0, box_.height, shown_.height);
    const int y1 = FirstOutputPixelOf(span.y1, box_.height, shown_.height);
    return {box_.x + x0, box_.y + y0, x1 - x0, y1 - y0};
  }

  // Nearest-neighbour scaling of the shown frame into `rect` of the back surface.
  void Scale(const SDL_Rect& rect) {
    const SDL_PixelFormat* format = back_->format;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
      const int sourceY = SourcePixelOf(y - box_.y, box_.height, shown_.height);
      auto* out =
          reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(back_->pixels) + y * back_->pitch) +
          rect.x;
      for (int x = rect.x; x < rect.x + rect.w; ++x) {
        const Rgb colour = shown_.At(SourcePixelOf(x - box_.x, box_.width, shown_.width), sourceY);
        *out++ = sdl_.SDL_MapRGB(format, colour.r, colour.g, colour.b);
      }
    }
  }

  bool Send(const SDL_Rect* rect, std::string& error) {
    SDL_Surface* surface = sdl_.SDL_GetWindowSurface(window_);
    SDL_Rect area = rect != nullptr ? *rect : SDL_Rect{0, 0, back_->w, back_->h};
    if (surface == nullptr || sdl_.SDL_UpperBlit(back_, &area, surface, &area) != 0 ||
        sdl_.SDL_UpdateWindowSurfaceRects(window_, &area, 1) != 0) {
      error = std::string("cannot draw in the window: ") + sdl_.SDL_GetError();
      return false;
    }
    return true;
  }

  SdlLibrary sdl_;
  bool started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* back_ = nullptr;  // the window's picture at its size, bars included
  PixelBox box_;
  Frame shown_;
};

// Written beside the target and renamed over it, so a reader never sees half a file.
bool DumpFrame(const Frame& frame, const std::string& path, std::string& error) {
  const std::string partial = path + ".partial";
  if (!WritePng(frame, partial, error)) return false;
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    error = std::string("cannot rename ") + partial + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Keeps the window's picture up to date with the shared state, drawing only on a change of the
// state's generation or of a blink phase that shows on this screen.
class LiveView {
 public:
  LiveView(const Adapter& shared, const LiveWindowOptions& options)
      : shared_(shared),
        options_(options),
        snapshot_(std::make_unique<AdapterState>()),
        adapter_(*snapshot_) {
    TakeSnapshot();
  }

  const Adapter& adapter() const { return adapter_; }

  bool Update(SdlWindow& window, std::chrono::milliseconds elapsed, std::string& error) {
    const std::uint32_t generation = GenerationOf(shared_.State());
    const bool changed = !drawn_ || generation != generation_;
    if (changed) TakeSnapshot();
    const BlinkPhase now = BlinkPhaseAt(elapsed);
    const BlinkPhase phase{now.characters || phaseIndependent_.characters,
                           now.cursor || phaseIndependent_.cursor};
    if (!changed && phase == phase_) return true;
    if (changed || phase.characters != phase_.characters) {
      RenderScreen(adapter_, phase, frame_);
      if (!window.Show(frame_, error)) return false;
    } else {
      const int row = adapter_.CursorRow(), col = adapter_.CursorCol();
      const Span cursorCell = CellSpan(GeometryOf(adapter_), row, col);
      RenderCell(adapter_, phase, row, col, frame_);
      if (!window.Show(frame_, error, &cursorCell)) return false;
    }
    drawn_ = true;
    generation_ = generation;
    phase_ = phase;
    if (std::string title = TitleOf(adapter_); title != title_) {
      window.SetTitle(title);
      title_ = title;
    }
    return options_.frameDumpPath.empty() || DumpFrame(frame_, options_.frameDumpPath, error);
  }

 private:
  // Drawing works on a private copy: the shared state may change in the middle of a draw, and
  // the generation read before the copy makes the next look redraw it then.
  void TakeSnapshot() {
    CopyCardState(shared_, *snapshot_);
    phaseIndependent_ = VisibleEffectOf(adapter_, BlinkPhase{false, false});
  }

  const Adapter& shared_;
  const LiveWindowOptions& options_;
  std::unique_ptr<AdapterState> snapshot_;
  Adapter adapter_;
  Frame frame_;
  bool drawn_ = false;
  std::uint32_t generation_ = 0;
  BlinkPhase phase_;
  BlinkPhase phaseIndependent_;  // true for each part of the blink that does not show
  std::string title_;
};

}  // namespace

bool LiveWindowBuilt() { return true; }

int RunLiveWindow(const Adapter& shared, const LiveWindowOptions& options, std::string& error) {
  LiveView view(shared, options);
  SdlWindow window;
  if (const int status = window.Open(GeometryOf(view.adapter()), error); status != 0) return status;
  const Clock::time_point start = Clock::now();
  bool needsRepaint = false;
  while (window.HandleEvents(needsRepaint)) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (options.timeout.count() > 0 && elapsed >= options.timeout) break;
    if (!view.Update(window, elapsed, error)) return 1;
    if (needsRepaint && !window.Repaint(error)) return 1;
    needsRepaint = false;
    std::this_thread::sleep_for(kLiveWindowPollInterval);
  }
  return 0;
}

}  // namespace kf
