// The command line of both programs: the options, their checks and the help text. The
// parse only reads: it returns the options, or the message that says what is wrong,
// and the caller says it (with a pointer to --help, and exit status 2).
#pragma once

#include <optional>
#include <string>

#include "app/paced_display.h"
#include "display/factory.h"
#include "film/film.h"
#include "render/join.h"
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
  std::optional<render::JoinRequest> join;  // --join: the pieces of a picture joined
  bool fingerprint = false;                 // --fingerprint: the hash of this build's pictures
};

// The options, or else the message of a wrong command line (outside input in it is
// quoted, not yet escaped for the terminal).
struct CommandLine {
  std::optional<Options> options;
  std::string error;
};

inline constexpr int kUsageError = 2;

// Reads argv[1] to argv[argc - 1].
CommandLine parse_command_line(int argc, const char* const* argv, const Program& program);

// The text of --help.
std::string help_text(const Program& program);

// "PROGRAM: MESSAGE" and the pointer to --help, for standard error: outside input in
// `message` is shown escaped, so that it cannot act on the terminal.
std::string usage_error_text(const Program& program, const std::string& message);

}  // namespace app
