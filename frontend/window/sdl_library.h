// SDL2, loaded when the window opens rather than when kfscreen starts: Debian's libSDL2 pulls
// in some fifty libraries (sound, Wayland, X11), which would add about 10 ms to every
// kfscreen command, `png` included.
#pragma once

#include <SDL.h>

#include <string>

namespace kf {

// Every SDL function the window calls, with SDL's own name and type.
// clang-format off
#define KF_SDL_FUNCTIONS(X)                                                   \
  X(SDL_Init) X(SDL_Quit) X(SDL_GetError) X(SDL_GetCurrentVideoDriver)        \
  X(SDL_GetHint) X(SDL_SetHint) X(SDL_PollEvent)                              \
  X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_SetWindowTitle)              \
  X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurfaceRects)                     \
  X(SDL_CreateRGBSurfaceWithFormat) X(SDL_FreeSurface) X(SDL_FillRect)        \
  X(SDL_MapRGB) X(SDL_UpperBlit)
// clang-format on

struct SdlLibrary {
#define KF_SDL_POINTER(name) decltype(&::name) name = nullptr;
  KF_SDL_FUNCTIONS(KF_SDL_POINTER)
#undef KF_SDL_POINTER
};

// Loads SDL2 and finds each function; false with `error` saying what is missing.
bool LoadSdlLibrary(SdlLibrary& sdl, std::string& error);

}  // namespace kf
