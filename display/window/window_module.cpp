// The window display module's entry point: what the display factory calls after it
// has loaded biomorph-window.so.
#include "display/window_module.h"

#include "display/window/window_factory.h"
#include "version/version.h"

extern "C" __attribute__((visibility("default"))) const display::WindowModule* biomorph_window_module() {
  static const display::WindowModule module{display::kWindowModuleInterface, kBiomorphVersion,
                                            display::desktop_available, display::make_window_display};
  return &module;
}
