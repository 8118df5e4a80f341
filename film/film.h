// Films: a steady zoom from one view to another, rendered frame by frame with
// --render's arithmetic, into a folder of numbered PNG frames with a manifest (a film
// that stops goes on where it stopped), or into a video file through FFmpeg's
// libraries. Frame k is, pixel for pixel, --render of frame k's view.
#pragma once

#include <optional>
#include <string>

#include "film/film_path.h"
#include "film/output_kind.h"
#include "render/render.h"

namespace film {

struct Request {
  std::string out;          // a folder (ending in / or already there) or FILE.mp4, .webm, .mkv
  render::Request picture;  // the method, size, arithmetic, threads, supersampling, --quiet and --force
  View from;
  View to;
  long frames = 1;
  long first = 1;  // the frames made, from 1: all of them, or those of --frames A-B/N
  long last = 1;
  double fps = kDefaultFps;
  bool list = false;  // print each frame's view instead
};

inline constexpr long kMaxFrames = 1000000;
inline constexpr double kMaxFps = 1000.0;

// What `out` names, or nothing for an unknown extension.
std::optional<Output> output_kind(const std::string& out);

// The message for a film that cannot be made as asked, or an empty string.
std::string check_film(const Request& film, const render::Plotter& plotter);

// The --render request of frame `number` (1 to film.frames).
render::Request frame_request(const Request& film, long number);

// A view as --render takes it: "--origin RE,IM --side S", in numbers that read back
// exactly.
std::string view_text(const View& view);

// A view as --from and --to take it: "RE,IM,SIDE".
std::string triple_text(const View& view);

// The command that makes the film, without --film and its path: what the frames are.
std::string film_command(const Request& film, const render::Plotter& plotter);

// Makes the film and returns the exit status: 0 when it is in place, 2 when the
// request or the output cannot take it (nothing is written then), 1 when writing
// failed. SIGINT, SIGTERM and SIGHUP stop it: a folder keeps its finished frames
// (with their manifest), a video file is not left at all; the process then ends by
// that signal.
int make_film(const Request& film, const render::Plotter& plotter);

}  // namespace film
