/*
 * Checks a film request, works out the view of each numbered frame between two end views, and
 * either lists those views or hands the request to the folder or video maker. Control enters at
 * make_film, which runs check_film before anything else, since the later steps rely on a valid
 * range and a recognised output. Numbers that must be read back are written exactly, so that a
 * printed view or command names the same doubles.
 */
#include "film/film.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "files/quoted.h"
#include "film/folder_film.h"
#include "film/manifest.h"
#include "film/video_film.h"
#include "render/sample_grid.h"
#include "render/stop_signals.h"

namespace film {
namespace {

using files::quoted;

// The shortest decimal text that reads back as exactly `value`.
std::string exact_number(double value) {
  char text[64];
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
  // the error code is not looked at.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string rough_number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// Folds only the ASCII capitals of `text`, so `end` must be given in lower case: "A.MP4" ends with
// ".mp4", but nothing ends with ".MP4".
bool ends_with(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char c = text[text.size() - end.size() + i];
    if (static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != end[i]) return false;
  }
  return true;
}

render::Request picture_of(const Request& film, const View& view) {
  render::Request picture = film.picture;
  picture.origin_x = view.origin_x;
  picture.origin_y = view.origin_y;
  picture.side = view.side;
  return picture;
}

// Whether the arithmetic tells neighbouring pixels of `view` apart.
bool pixels_apart(const Request& film, const View& view, const render::Plotter& plotter) {
  return !render::SampleGrid(picture_of(film, view), plotter).has_coinciding_samples();
}

// About the smallest side, at the origin of `view`, whose pixels the arithmetic
// still tells apart (`view`'s own side being too small).
double smallest_side(const Request& film, View view, const render::Plotter& plotter) {
  // Two phases: double the side until the pixels come apart, then narrow the gap between the last
  // side that failed and the first that worked. From the smallest positive double to overflow is
  // about 2098 doublings, so 2100 rounds cover the whole range.
  double too_small = view.side;
  double enough = view.side;
  for (int i = 0; i < 2100; ++i) {
    enough *= 2.0;
    view.side = enough;
    if (!std::isfinite(enough) || pixels_apart(film, view, plotter)) break;
    too_small = enough;
  }
  for (int i = 0; i < 60; ++i) {
    // Halves the gap on a logarithmic scale: between 1 and 2 it tries about 1.414. Taking the
    // roots separately keeps the product of two huge or tiny sides from overflowing or vanishing.
    view.side = std::sqrt(too_small) * std::sqrt(enough);
    if (pixels_apart(film, view, plotter)) {
      enough = view.side;
    } else {
      too_small = view.side;
    }
  }
  return enough;
}

// The message for a view at one end of the film that cannot be rendered, or "".
std::string check_end(const Request& film, const View& view, const char* option, const render::Plotter& plotter) {
  // Must come before the search for a smallest side, which works by doubling: a side of 0 would
  // stay 0.
  if (!std::isfinite(view.origin_x) || !std::isfinite(view.origin_y) || !std::isfinite(view.side) || view.side <= 0.0) {
    return std::string(option) + " needs a finite origin and a side above 0";
  }
  const std::string problem = render::check_request(picture_of(film, view), plotter);
  if (!problem.empty()) return std::string(option) + ": " + problem;
  if (!pixels_apart(film, view, plotter)) {
    return std::string(option) + ": the side " + exact_number(view.side) + " is too small for " +
           (film.picture.exact ? "the exact arithmetic" : "double precision") +
           " to tell the pixels apart there at this size; the smallest side it can reach there is about " +
           rough_number(smallest_side(film, view, plotter));
  }
  return {};
}

void list_views(const Request& film) {
  for (long number = film.first; number <= film.last; ++number) {
    const render::Request picture = frame_request(film, number);
    std::printf("%s %s\n", frame_file_name(number).c_str(),
                view_text({picture.origin_x, picture.origin_y, picture.side}).c_str());
  }
}

}  // namespace

std::optional<Output> output_kind(const std::string& out) {
  // The order decides odd names: "clip.mp4/" is a folder, while "clip.mp4" is a video even if a
  // folder of that name exists.
  if (!out.empty() && out.back() == '/') return Output::folder;
  if (ends_with(out, ".mp4")) return Output::mp4;
  if (ends_with(out, ".webm")) return Output::webm;
  if (ends_with(out, ".mkv")) return Output::mkv;
  if (folder_is_there(out)) return Output::folder;
  return std::nullopt;
}

std::string check_film(const Request& film, const render::Plotter& plotter) {
  if (film.frames < 1 || film.frames > kMaxFrames) return "--frames must be 1 to " + std::to_string(kMaxFrames);
  if (film.first < 1 || film.first > film.last || film.last > film.frames) {
    return "--frames A-B/N needs 1 <= A <= B <= N";
  }
  // The finiteness test is needed for NaN, which would pass both comparisons.
  if (!std::isfinite(film.fps) || film.fps <= 0.0 || film.fps > kMaxFps) {
    return "--fps must be a number above 0 and at most " + exact_number(kMaxFps);
  }
  if (!output_kind(film.out)) {
    return "unknown extension of " + quoted(film.out) +
           " (--film takes a folder, ending in / or already there, or FILE.mp4, FILE.webm, FILE.mkv)";
  }
  if (std::string problem = check_end(film, film.from, "--from", plotter); !problem.empty()) return problem;
  return check_end(film, film.to, "--to", plotter);
}

// Frame numbers count from 1 and frame_view from 0: of 100 frames, number 1 asks for step 0 and
// number 100 for step 99. The total is passed even when only a part is made, so a frame has the
// same view in a part as in the whole film.
render::Request frame_request(const Request& film, long number) {
  return picture_of(film, frame_view(film.from, film.to, number - 1, film.frames));
}

std::string view_text(const View& view) {
  return "--origin " + exact_number(view.origin_x) + "," + exact_number(view.origin_y) + " --side " +
         exact_number(view.side);
}

std::string triple_text(const View& view) {
  return exact_number(view.origin_x) + "," + exact_number(view.origin_y) + "," + exact_number(view.side);
}

// Leaves out the output and the range from first to last, so parts of one film give the same text.
// The options for exact arithmetic and supersampling appear only when they are in use.
std::string film_command(const Request& film, const render::Plotter& plotter) {
  std::string command = std::string(plotter.program) + " --" + plotter.method_option + " " +
                        std::to_string(film.picture.method) + " --from " + triple_text(film.from) + " --to " +
                        triple_text(film.to) + " --frames " + std::to_string(film.frames) + " --size " +
                        std::to_string(film.picture.width) + "x" + std::to_string(film.picture.height) + " --fps " +
                        exact_number(film.fps);
  if (film.picture.exact) command += " --exact";
  if (film.picture.supersample > 1) command += " --supersample " + std::to_string(film.picture.supersample);
  return command;
}

// Returns 2 for a refused request, 0 or 1 for a listing, and otherwise what the maker returns.
int make_film(const Request& film, const render::Plotter& plotter) {
  if (const std::string problem = check_film(film, plotter); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", plotter.program, problem.c_str());
    return 2;
  }
  if (film.list) {
    list_views(film);
    // Standard output is buffered, so a failed write may show only at the flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Caught before anything is written, so that no signal can leave a file half made.
  render::StopSignals signals;
  // The dereference relies on check_film having refused an output of no known kind.
  const Output kind = *output_kind(film.out);
  return kind == Output::folder ? make_folder_film(film, plotter, signals)
                                : make_video_film(film, kind, plotter, signals);
}

}  // namespace film
