// The rows of a render, computed on several threads in units of a few rows and handed
// on in order from the top (units_of_rows). Workers take the next unit as they become
// free and encode it themselves (the PNG's compression runs on every core); at most a
// window of units is held at a time, so memory does not grow with the picture's height.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/png_stream.h"
#include "render/render.h"

namespace render {

// What a worker makes of the rows of a unit it computed (`rows`: count x row_bytes),
// kept in `out` until the calling thread has passed it on. One for each worker.
class UnitEncoder {
 public:
  virtual ~UnitEncoder() = default;
  virtual void encode(const RowUnit& unit, const std::uint8_t* rows, CompressedUnit& out) = 0;
};
using MakeUnitEncoder = std::function<std::unique_ptr<UnitEncoder>()>;
// Receives each encoded unit on the calling thread, in order; returns false to stop.
using UnitSink = std::function<bool(const RowUnit& unit, const CompressedUnit& encoded)>;

// Computes every row of the request's picture on `threads` workers (at least 1), each
// unit encoded by its worker and given to `sink` in order. Between units `stop` is
// looked at; once it is set the workers finish and false is returned. False with
// `error` set when a worker failed or none could start (fewer than `threads` may start).
bool compute_units(const Request& request, const Plotter& plotter, int threads, const MakeUnitEncoder& make_encoder,
                   const UnitSink& sink, const std::atomic<bool>& stop, std::string& error);

// Receives row `row` (0 at the top) in its encoded form; returns false to stop.
using RowSink = std::function<bool(int row, const std::uint8_t* bytes)>;

// The same, with the rows given unencoded to `sink` one by one.
bool compute_rows(const Request& request, const Plotter& plotter, int threads, const RowSink& sink,
                  const std::atomic<bool>& stop, std::string& error);

PixelFormat pixel_format(const Request& request);

// Each worker's own buffers: the sample colours and the colour sums of a run of
// pixels.
struct WorkerBuffers {
  std::vector<std::uint8_t> samples;
  std::vector<std::uint32_t> sums;
};

class SampleGrid;

// Computes output row `row` (0 at the top) of the request's picture into `out`,
// encoded for the PNG (row_bytes of the pixel format).
void compute_row(const SampleGrid& grid, const Request& request, int row, WorkerBuffers& buffers, std::uint8_t* out);

}  // namespace render
