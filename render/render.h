// Pictures beyond the PC: a plotter's picture of any region at any size, written
// straight to a PNG file from the command line. The exact arithmetic repeats the
// programs' own pixel rules and scan; the fast one runs in double precision on
// vectors and every core. Rows are encoded as they are finished, so memory stays flat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "complex/complex.h"
#include "files/png.h"
#include "render/pieces.h"
#include "render/fast_kernel.h"

namespace render {

// What the render needs to know of a program.
struct Plotter {
  const char* program;        // "biomorph": the Software chunk and the messages
  const char* method_option;  // "formula" or "method": the option that chooses
  int methods;                // how many there are to choose from
  const char* (*method_name)(int method);
  int (*exact_colour)(int method, complex z);  // the plotter's own pixel rule, without key tests
  // The same rule for a row of points (real parts `xs`, imaginary part `y`), the same
  // bits, several points side by side where that is faster.
  void (*exact_colours)(int method, const double* xs, int count, double y, std::uint8_t* colours);
  FastRowFunctions fast_colours;                // its descriptions in the fast arithmetic
  double origin_lower;  // with --exact, each part of the origin lies strictly between these
  double origin_upper;
  float side_upper;  // with --exact, the side is above 0 and at most this
};

// Where a piece (--crop, --tile) lies in the whole picture that it is a piece of.
struct PieceOf {
  int x = 0;  // the piece's top-left pixel, from the left and from the top
  int y = 0;
  int whole_width = 0;
  int whole_height = 0;
  std::optional<Tile> tile;  // when it is a band of rows made by --tile
};

struct Request {
  std::string path;
  int method = 0;
  double origin_x = 0.0;
  double origin_y = 0.0;
  double side = 0.0;
  int width = 1024;
  int height = 1024;
  bool exact = false;
  int threads = 0;  // 0: every core the process may use
  int supersample = 1;
  bool quiet = false;
  bool force = false;
  // A piece of a larger picture: width x height are then the piece's.
  std::optional<PieceOf> piece_of;
};

// The largest side of a picture: many PNG readers keep to it.
inline constexpr int kMaxSize = 1'000'000;
inline constexpr int kMaxSupersample = 16;

// The message for a value the request cannot be rendered with, or an empty string.
std::string check_request(const Request& request, const Plotter& plotter);

// The text chunks of a rendered picture: the saved pictures' own, then how to make it
// again (Size, Arithmetic, Supersample).
std::vector<files::PngText> text_chunks(const Request& request, const Plotter& plotter);

// How many threads compute: --threads, or every core.
int thread_count(const Request& request);

// Renders into request.path and returns the exit status: 0 when the file is in
// place, 2 when the path cannot take it, 1 when writing failed. Messages go to
// standard error. SIGINT, SIGTERM and SIGHUP stop the render, remove the unfinished
// file and end the process by that signal.
int render_file(const Request& request, const Plotter& plotter);

}  // namespace render
