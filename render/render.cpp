/*
 * Carries one render from its request to a finished PNG file. render_file() checks the request,
 * opens the output, writes the PNG header and texts, and then has the rows computed and compressed
 * by workers while a callback writes the units and moves the progress bar. The file is committed
 * only after every unit has been written; a stop signal discards it instead. The result is an exit
 * status: 2 when the request or the output's name is refused, 1 when the work itself fails.
 */
#include "render/render.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "files/output_file.h"
#include "files/picture_texts.h"
#include "files/quoted.h"
#include "render/png_stream.h"
#include "render/progress.h"
#include "render/row_pipeline.h"
#include "render/sample_grid.h"
#include "render/on_demand_library.h"
#include "render/stop_signals.h"
#include "render/usable_cores.h"

namespace render {
namespace {

std::string number_text(double value) {
  char text[64];
  // 17 significant digits are enough to read the same double back.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string limit_text(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The side as the arithmetic keeps it: single precision in the exact arithmetic.
double effective_side(const Request& request) {
  // Rounding here makes the texts in the file state the side that was computed with: 0.1 is
  // recorded as about 0.1000000015 for an exact render.
  return request.exact ? static_cast<double>(static_cast<float>(request.side)) : request.side;
}

// The message when the folder of `path` has less room than the smallest file that
// `bytes` of rows can deflate into (deflate packs at most about 1032 bytes into one),
// so that the render surely cannot fit; empty otherwise.
std::string check_room(const std::string& path, double bytes) {
  struct statvfs folder {};
  // When the free space cannot be found out, the render goes ahead; this check only refuses what
  // is sure to fail.
  if (::statvfs(files::folder_of(path).c_str(), &folder) != 0) return {};
  // f_bavail leaves out the blocks reserved for the superuser. The product is taken in floating
  // point, so it cannot overflow an integer.
  const double free_bytes = static_cast<double>(folder.f_bavail) * static_cast<double>(folder.f_frsize);
  // For example, 30 GB of rows cannot shrink below about 29.1 MB.
  const double smallest = bytes / 1032.0;
  if (free_bytes >= smallest) return {};
  char sizes[128];
  std::snprintf(sizes, sizeof sizes, "the picture takes at least %.1f MB, and %.1f MB are free there", smallest / 1e6,
                free_bytes / 1e6);
  return "not enough room for " + files::quoted(path) + ": " + sizes;
}

// Each worker's rows filtered and deflated for the PNG.
class DeflateRows : public UnitEncoder {
 public:
  // Each worker needs an encoder of its own, because the compressor inside keeps zlib's state from
  // call to call.
  DeflateRows(PixelFormat format, std::size_t row_bytes) : m_compressor(format, row_bytes) {}
  void encode(const RowUnit& unit, const std::uint8_t* rows, CompressedUnit& out) override {
    m_compressor.compress(rows, unit.count, unit.last, out);
  }

 private:
  UnitCompressor m_compressor;
};

}  // namespace

// Every core the process may use, or as many as asked for but never more: more threads
// would compute nothing sooner, and each holds rows of the band in memory.
int thread_count(const Request& request) {
  const int cores = usable_cores();
  // On 8 cores a request for 4 gives 4, a request for 16 gives 8, and 0 or less gives 8.
  return request.threads > 0 && request.threads < cores ? request.threads : cores;
}

// The saved pictures' chunks, then how to make this one again.
std::vector<files::PngText> text_chunks(const Request& request, const Plotter& plotter) {
  std::vector<files::PngText> texts = files::picture_texts(
      plotter.program, plotter.method_name(request.method), request.origin_x, request.origin_y, effective_side(request));
  // Size is that of the whole picture even in a piece's file; the piece's own width and height go
  // into the Piece text below.
  const int width = request.piece_of ? request.piece_of->whole_width : request.width;
  const int height = request.piece_of ? request.piece_of->whole_height : request.height;
  texts.push_back({"Size", std::to_string(width) + "x" + std::to_string(height)});
  texts.push_back({"Arithmetic", request.exact ? "exact" : "fast"});
  if (request.supersample > 1) texts.push_back({"Supersample", std::to_string(request.supersample)});
  // A piece says which piece of the picture above it is, for --join.
  if (request.piece_of) {
    texts.push_back({"Piece", piece_text(Piece{request.piece_of->x, request.piece_of->y, request.width, request.height})});
    if (request.piece_of->tile) texts.push_back({"Tile", tile_text(*request.piece_of->tile)});
  }
  return texts;
}

std::string check_request(const Request& request, const Plotter& plotter) {
  const std::string method_option = std::string("--") + plotter.method_option;
  // Methods count from 1. This is checked before text_chunks() looks up the method's name.
  if (request.method < 1 || request.method > plotter.methods) {
    return method_option + " must be 1 to " + std::to_string(plotter.methods);
  }
  if (!std::isfinite(request.origin_x) || !std::isfinite(request.origin_y)) return "--origin must be finite";
  // A NaN would slip past the comparison with 0, which is false for it, so finiteness is tested on
  // its own.
  if (!std::isfinite(request.side) || request.side <= 0.0) return "--side must be a finite number above 0";
  if (request.width < 1 || request.width > kMaxSize || request.height < 1 || request.height > kMaxSize) {
    return "--size must be 1 to " + std::to_string(kMaxSize) + " (W or WxH)";
  }
  // For a piece, the request's width and height are the piece's, so the whole picture's size gets
  // the same limits separately, before the piece is checked against it.
  if (const std::optional<PieceOf>& piece = request.piece_of) {
    if (piece->whole_width < 1 || piece->whole_width > kMaxSize || piece->whole_height < 1 ||
        piece->whole_height > kMaxSize) {
      return "--size must be 1 to " + std::to_string(kMaxSize) + " (W or WxH)";
    }
    if (std::string problem = check_piece(Piece{piece->x, piece->y, request.width, request.height},
                                          piece->whole_width, piece->whole_height);
        !problem.empty()) {
      return "--crop: " + problem;
    }
  }
  if (request.supersample < 1 || request.supersample > kMaxSupersample) {
    return "--supersample must be 1 to " + std::to_string(kMaxSupersample);
  }
  if (request.exact) {
    // Both limits are excluded: a part equal to one of them is refused.
    const auto inside = [&](double part) { return part > plotter.origin_lower && part < plotter.origin_upper; };
    if (!inside(request.origin_x) || !inside(request.origin_y)) {
      return "with --exact each part of --origin must lie between " + limit_text(plotter.origin_lower) + " and " +
             limit_text(plotter.origin_upper);
    }
    // Tested after rounding to single precision, since a side such as 1e-50 is above 0 as a double
    // but becomes 0 as a float.
    const float side = static_cast<float>(request.side);
    if (!(side > 0.0f) || side > plotter.side_upper) {
      return "with --exact --side must be above 0 and at most " + limit_text(plotter.side_upper);
    }
  } else if (const std::string& problem = sleef_library().problem(); !problem.empty()) {
    // Only the fast arithmetic asks for this library, so its absence does not stop an exact
    // render.
    return problem;
  }
  return {};
}

int render_file(const Request& request, const Plotter& plotter) {
  const char* program = plotter.program;
  if (const std::string problem = check_request(request, plotter); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    return 2;
  }
  // Caught before the temporary file exists, so that no signal can leave it behind.
  StopSignals signals;
  std::string error;
  files::OutputFile file;
  if (!file.open(request.path, request.force, error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 2;
  }
  const PixelFormat format = pixel_format(request);
  const std::size_t row_bytes = PngStream::row_bytes(request.width, format);
  // The extra byte is the filter type that PNG puts in front of each row. Returning here leaves
  // the output uncommitted.
  if (const std::string problem = check_room(request.path, static_cast<double>(row_bytes + 1) * request.height);
      !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    return 1;
  }
  // Only a warning: the picture is still rendered, with repeated points.
  if (!request.exact && SampleGrid(request, plotter).has_coinciding_samples()) {
    std::fprintf(stderr,
                 "%s: warning: the side %s is too small for double precision to separate the pixels there; "
                 "neighbouring pixels show the same point\n",
                 program, number_text(request.side).c_str());
  }

  PngStream png;
  if (!png.start(file.stream(), request.width, request.height, format, text_chunks(request, plotter),
                 error)) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, files::quoted(request.path).c_str(), error.c_str());
    return 1;
  }
  // The total is in rows of the output picture, the same count that write_unit reports below,
  // whatever the supersampling.
  ProgressBar progress(stderr, !request.quiet && ::isatty(STDERR_FILENO) == 1, request.height);
  std::string write_error;
  // A factory rather than one shared object, so that each call yields a separate compressor.
  const auto make_compressor = [&] { return std::make_unique<DeflateRows>(format, row_bytes); };
  // Units have to arrive from the top down, since the PNG stream appends each one to the last.
  // Returning false reports a failed write, with the reason in write_error and not in error; the
  // messages below tell the two kinds of failure apart by that.
  const auto write_unit = [&](const RowUnit& unit, const CompressedUnit& compressed) {
    if (!png.write_unit(compressed, unit.last, write_error)) return false;
    progress.update(unit.first_row + unit.count);
    return true;
  };
  const bool complete = compute_units(request, plotter, thread_count(request), make_compressor, write_unit,
                                      StopSignals::flag(), error);
  // Clears the bar before anything else is printed, so that no message lands on its line.
  progress.finish();
  // Looked at before the result, so a stopped render is not reported as a failed one, and a signal
  // that came after the last unit still discards the file. The discard goes first because a
  // process ended by a signal runs no destructors.
  if (StopSignals::flag().load()) {
    file.discard();
    signals.end_by_signal();
  }
  if (!complete && write_error.empty()) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());  // the render itself failed
    return 1;
  }
  if (!complete) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, files::quoted(request.path).c_str(),
                 write_error.c_str());
    return 1;
  }
  // Placing the file can fail even after all rows were written, so success is returned only past
  // this point.
  if (!file.commit(error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
  signals.keep();
  return 0;
}

}  // namespace render
