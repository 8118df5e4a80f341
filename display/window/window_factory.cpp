#include "display/window/window_factory.h"

#include <cerrno>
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

std::unique_ptr<Display> make_window_display(const DisplayRequest& request, std::string& error) {
  if (!desktop_named()) {
    error = "no desktop to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  WindowOptions options;
  options.title = program_invocation_short_name;
  options.snapshot_folder = request.snapshot_folder.empty() ? "." : request.snapshot_folder;
  return WindowDisplay::open(std::move(options), error);
}

std::string window_display_error(const Display& display) {
  if (const auto* window = dynamic_cast<const WindowDisplay*>(&display)) return window->error();
  return {};
}

}  // namespace display
