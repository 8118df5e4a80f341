// The window display as a module loaded at run time: the one entry point that the
// module (display/window/) exports and the display factory looks up after dlopen, so
// that only a session that opens a window maps SDL and the libraries it brings.
// Both sides are built from these same sources; a module of another build is refused.
#pragma once

#include <cstdlib>

#include "display/request.h"

namespace display {

// Changes whenever the entry point or a type it passes changes.
inline constexpr int kWindowModuleInterface = 2;

// The file the module is built as and installed under.
inline constexpr char kWindowModuleFile[] = "biomorph-window.so";

struct WindowModule {
  int interface;          // kWindowModuleInterface of the module's build
  const char* version;    // the project's version of the module's build
  // Whether DISPLAY or WAYLAND_DISPLAY is set and SDL would then show windows on a
  // desktop, not fall back to a driver that shows nothing. Opens no window.
  bool (*desktop_available)();
  // Opens the window titled with the program's name, or says why it cannot.
  MadeDisplay (*make_window_display)(const DisplayRequest& request);
};

// Whether a desktop is named at all (DISPLAY or WAYLAND_DISPLAY set): without one no
// window can open, and the module need not be loaded to know it.
inline bool desktop_named() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace display

// The module's exported entry point, looked up by this name.
extern "C" const display::WindowModule* biomorph_window_module();
inline constexpr char kWindowModuleEntry[] = "biomorph_window_module";
