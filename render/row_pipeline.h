// The rows of a render, computed on several threads and handed on in order from the
// top. Workers take the next row as they become free; at most a band of rows is held
// at a time, so memory does not grow with the picture's height.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/png_stream.h"
#include "render/render.h"

namespace render {

// Receives row `row` (0 at the top) in its encoded form; returns false to stop.
using RowSink = std::function<bool(int row, const std::uint8_t* bytes)>;

// Computes every row of the request's picture on `threads` workers (at least 1) and
// gives each to `sink` on the calling thread, in order. Between rows `stop` is looked
// at; once it is set the workers finish and false is returned. False with `error`
// set when a worker failed or none could start (fewer than `threads` may start).
bool compute_rows(const Request& request, const Plotter& plotter, int threads, const RowSink& sink,
                  const std::atomic<bool>& stop, std::string& error);

PixelFormat pixel_format(const Request& request);

// How many rows a worker takes at a time.
int rows_in_a_unit(const Request& request);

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
