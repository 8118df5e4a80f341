// Starts the terminal display, and tells the automatic choice of display whether this
// terminal shows the graphics screen pixel-exact (else a desktop window may serve better).
#pragma once

#include <memory>
#include <string>

#include "display/display.h"
#include "display/factory.h"

namespace display {

// Called by make_display when the terminal display was asked for or chosen. Takes the
// terminal on standard input and output. Returns nullptr with `error` set when they are
// not a terminal or it cannot be set up.
std::unique_ptr<Display> make_terminal_display(const DisplayRequest& request, std::string& error);

// Called by the automatic choice, only when standard input and output are a terminal.
// May ask the terminal (a fraction of a second at most); the answers are kept, so the
// terminal display started afterwards does not ask again.
bool terminal_shows_pixels_exactly();

}  // namespace display
