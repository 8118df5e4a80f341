// What the command line asks of the display, and what making a display gives back: the
// display, or a failure of a kind that the application turns into an exit status.
#pragma once

#include <memory>
#include <string>

#include "display/display.h"
#include "explore/pointing.h"

namespace display {

enum class DisplayKind { automatic, headless, terminal, window };

struct DisplayRequest {
  DisplayKind kind = DisplayKind::automatic;
  std::string program;          // the program's name, for the window's title
  std::string keys_file;        // headless: the key script; empty for standard input
  std::string snapshot_folder;  // where {snap} and PrtSc write; the --save folder or "."
  bool no_graphics = false;     // headless: graphics cannot start
  explore::Limits exploring;    // what a pointed view must keep to (displays with a pointer)
};

struct DisplayFailure {
  enum class Kind {
    bad_usage,      // the user's request is wrong (a key script with a fault): status 2
    cannot_start,   // the display cannot run here: status 1
  };
  Kind kind = Kind::cannot_start;
  std::string message;
};

// A display, or why there is none.
struct MadeDisplay {
  std::unique_ptr<Display> display;
  DisplayFailure failure;  // meaningful when `display` is null

  static MadeDisplay made(std::unique_ptr<Display> display) { return {std::move(display), {}}; }
  static MadeDisplay failed(DisplayFailure::Kind kind, std::string message) {
    return {nullptr, {kind, std::move(message)}};
  }
};

}  // namespace display
