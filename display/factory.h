// Chooses and starts the display that a program runs on, from its command line.
#pragma once

#include "display/request.h"

namespace display {

// Starts the requested display, or says why it cannot.
MadeDisplay make_display(const DisplayRequest& request);

}  // namespace display
