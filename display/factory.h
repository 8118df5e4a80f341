// Chooses and starts the display that a program runs on, from its command line.
#pragma once

#include <memory>
#include <string>

#include "display/display.h"

namespace display {

enum class DisplayKind { automatic, headless, terminal, window };

struct DisplayRequest {
  DisplayKind kind = DisplayKind::automatic;
  std::string keys_file;        // headless: the key script; empty for standard input
  std::string snapshot_folder;  // where {snap} and PrtSc write; the --save folder or "."
  bool no_graphics = false;     // headless: graphics cannot start
};

// Whether this build has the terminal display and the window display.
bool has_terminal_display();
bool has_window_display();

// Starts the requested display. On failure returns nullptr with `error` set to a
// message for the user.
std::unique_ptr<Display> make_display(const DisplayRequest& request, std::string& error);

// A message from the display about something that went wrong while the program ran
// (a snapshot that could not be written), empty when nothing did.
std::string display_error(const Display& display);

}  // namespace display
