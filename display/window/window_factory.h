// The window display as the display factory sees it: whether a desktop is there to
// open a window on, and starting the window display. No SDL type appears here.
#pragma once

#include "display/request.h"

namespace display {

// Called by the automatic display choice: whether DISPLAY or WAYLAND_DISPLAY is set and
// SDL would then show windows on a desktop, not fall back to a driver that shows
// nothing. It starts SDL's video for a moment but opens no window.
bool desktop_available();

// Called for --window and by the automatic choice: opens the window titled with the
// program's name, or says why it cannot (no desktop, SDL cannot start).
MadeDisplay make_window_display(const DisplayRequest& request);

}  // namespace display
