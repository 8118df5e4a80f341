#include "display/window/window_factory.h"

#include <cstdlib>

#include "display/window/window_display.h"

namespace display {
namespace {

bool desktop_named() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

bool desktop_available() {
  if (!desktop_named()) return false;
  // SDL quietly falls back to an offscreen driver when no desktop answers, so the
  // driver it picks tells whether a window would be seen.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool desktop = is_desktop_driver(SDL_GetCurrentVideoDriver());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  return desktop;
}

MadeDisplay make_window_display(const DisplayRequest& request) {
  if (!desktop_named()) {
    return MadeDisplay::failed(DisplayFailure::Kind::cannot_start,
                               "no desktop to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  WindowOptions options;
  options.title = request.program;
  options.snapshot_folder = request.snapshot_folder.empty() ? "." : request.snapshot_folder;
  std::string error;
  std::unique_ptr<WindowDisplay> window = WindowDisplay::open(std::move(options), error);
  if (!window) return MadeDisplay::failed(DisplayFailure::Kind::cannot_start, error);
  return MadeDisplay::made(std::move(window));
}

}  // namespace display
