// The window display as the display factory sees it: whether a desktop is there to
// open a window on, and starting the window display. No SDL type appears here.
#pragma once

#include <memory>
#include <string>

#include "display/display.h"
#include "display/factory.h"

namespace display {

// Called by the automatic display choice: whether DISPLAY or WAYLAND_DISPLAY is set and
// SDL would then show windows on a desktop, not fall back to a driver that shows
// nothing. It starts SDL's video for a moment but opens no window.
bool desktop_available();

// Called for --window and by the automatic choice: opens the window. Returns nullptr
// with `error` set to a message for the user when there is no desktop or SDL cannot
// start.
std::unique_ptr<Display> make_window_display(const DisplayRequest& request, std::string& error);

// A screen that PrtSc could not save, when `display` is the window display; else empty.
std::string window_display_error(const Display& display);

}  // namespace display
