// Chooses and starts the display that a program runs on, from its command line.
#pragma once

#include "display/request.h"

namespace display {

// Whether this build has the terminal display and the window display.
bool has_terminal_display();
bool has_window_display();

// Starts the requested display, or says why it cannot.
MadeDisplay make_display(const DisplayRequest& request);

}  // namespace display
