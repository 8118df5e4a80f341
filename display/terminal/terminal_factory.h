// Starts the terminal display, and tells the automatic choice of display whether this
// terminal shows the graphics screen pixel-exact (else a desktop window may serve better).
#pragma once

#include <optional>

#include "display/request.h"
#include "display/terminal/capabilities.h"

namespace display {

// What asking the terminal found, handed from the automatic choice to the terminal
// display so that the terminal is asked once.
struct TerminalProbe {
  std::optional<terminal::TerminalAnswers> answers;  // none when the terminal was not asked
  bool shows_pixels_exactly = false;
  bool warned = false;  // a wrong BIOMORPH_GRAPHICS was reported already
};

// Called by the automatic choice, only when standard input and output are a terminal.
// Asks the terminal (a fraction of a second at most), unless a graphics mode is forced.
TerminalProbe probe_terminal();

// Called by make_display when the terminal display was asked for or chosen. Takes the
// terminal on standard input and output, asking it first unless `probe` has its answers.
MadeDisplay make_terminal_display(const DisplayRequest& request, const TerminalProbe& probe);

}  // namespace display
