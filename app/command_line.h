// The command line of both programs: the options, their checks and the help text.
// A wrong command line is reported in one form, the message then a pointer to
// --help, and gives exit status 2.
#pragma once

#include <optional>
#include <string>

#include "app/paced_display.h"
#include "display/factory.h"
#include "film/film.h"
#include "render/render.h"

namespace app {

struct Program;

struct Options {
  display::DisplayRequest display;
  std::string save_folder;
  bool help = false;
  bool version = false;
  std::optional<Pace> pace;                // --pace: drawing at a watchable pace
  std::optional<render::Request> render;  // --render: a picture file, no dialogue
  std::optional<film::Request> film;      // --film: frames or a video file, no dialogue
};

inline constexpr int kUsageError = 2;

// Returns the options, or nothing after reporting a wrong command line on stderr.
std::optional<Options> parse_command_line(int argc, char** argv, const Program& program);

void print_help(const Program& program);

// "PROGRAM: MESSAGE" and the pointer to --help, on stderr.
void usage_error(const Program& program, const std::string& message);

}  // namespace app
