#include "frontend/window/sdl_library.h"

#include <dlfcn.h>

#include <cstring>

namespace kf {
namespace {

constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) return false;
  static_assert(sizeof symbol == sizeof function);
  std::memcpy(&function, &symbol, sizeof function);  // POSIX: a symbol's address is callable
  return true;
}

}  // namespace

bool LoadSdlLibrary(SdlLibrary& sdl, std::string& error) {
  // Kept loaded for the rest of the process: SDL may leave handlers behind after SDL_Quit.
  void* library = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    error = std::string("cannot load SDL2 (") + dlerror() + "); install Debian's libsdl2-2.0-0";
    return false;
  }
#define KF_SDL_FIND(name)                                                          \
  if (!Find(library, #name, sdl.name)) {                                           \
    error = std::string(kSdlSoname) + " has no " #name ": too old for the window"; \
    return false;                                                                  \
  }
  KF_SDL_FUNCTIONS(KF_SDL_FIND)
#undef KF_SDL_FIND
  return true;
}

}  // namespace kf
