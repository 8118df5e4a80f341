/*
 * Workers claim units of rows from a shared band, compute each row and encode the unit into its
 * slot, while the calling thread hands the slots to the sink in order. compute_rows takes the same
 * path with an encoder that only copies. The band has to be ended before the workers are joined,
 * because a worker waiting for a free slot leaves only when one frees or the band ends.
 */
#include "render/row_pipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/graphics_screen.h"
#include "render/sample_grid.h"
#include "render/unit_order.h"
#include "render/worker_threads.h"

namespace render {
namespace {

// Pixels are computed in runs of at most this many, so that a worker's buffers stay
// small however wide the picture is.
constexpr int kPixelsARun = 16384;

}  // namespace

void compute_row(const SampleGrid& grid, const Request& request, int row, WorkerBuffers& buffers, std::uint8_t* out) {
  const int k = request.supersample;
  const int width = request.width;
  // Output row 0 is the top of the picture: the highest y_counter.
  const int top_counter = (request.height - row) * k;
  if (k == 1) {
    const std::size_t bytes = PngStream::row_bytes(width, PixelFormat::four_colours);
    // The pixels are OR-ed in below, so the bytes must start at zero.
    for (std::size_t b = 0; b < bytes; ++b) out[b] = 0;
    buffers.samples.resize(static_cast<std::size_t>(std::min(width, kPixelsARun)));
    for (int first = 0; first < width; first += kPixelsARun) {
      const int run = std::min(width - first, kPixelsARun);
      grid.colours(top_counter, first, run, buffers.samples.data());
      for (int i = 0; i < run; ++i) {
        const int x = first + i;
        // Four pixels share a byte, the leftmost in the top two bits: pixel 5 goes into byte 1,
        // shifted left by 4. A colour above 3 would spill into its neighbour.
        out[x / 4] = static_cast<std::uint8_t>(out[x / 4] | (buffers.samples[static_cast<std::size_t>(i)] << (6 - 2 * (x % 4))));
      }
    }
    return;
  }
  // The limit counts samples, so a run has fewer pixels when each takes k samples across: k = 3
  // gives 5461 pixels, 16383 samples. At least 1 keeps the loop moving.
  const int pixels_a_run = std::max(1, kPixelsARun / k);
  buffers.samples.resize(static_cast<std::size_t>(std::min(width, pixels_a_run)) * static_cast<std::size_t>(k));
  const auto count = static_cast<std::uint32_t>(k * k);
  for (int first = 0; first < width; first += pixels_a_run) {
    const int run = std::min(width - first, pixels_a_run);
    // Clears the sums of the run before and fits the size to the last, shorter run, which the
    // averaging loop relies on.
    buffers.sums.assign(static_cast<std::size_t>(run) * 3, 0);
    for (int sub = 0; sub < k; ++sub) {
      // Counters grow upwards, so the k sample rows of an output row are taken downwards from its
      // highest: with k = 2 the bottom row takes counters 2 and 1.
      grid.colours(top_counter - sub, first * k, run * k, buffers.samples.data());
      for (int x = 0; x < run; ++x) {
        std::uint32_t* sum = &buffers.sums[static_cast<std::size_t>(x) * 3];
        for (int s = 0; s < k; ++s) {
          const std::uint32_t rgb = pc::kPaletteRgb[buffers.samples[static_cast<std::size_t>(x * k + s)]];
          sum[0] += rgb >> 16;
          sum[1] += (rgb >> 8) & 0xFF;
          sum[2] += rgb & 0xFF;
        }
      }
    }
    std::uint8_t* pixels = out + static_cast<std::size_t>(first) * 3;
    for (std::size_t i = 0; i < buffers.sums.size(); ++i) {
      // Half the count is added to round to nearest: four samples summing to 510 give 512 / 4 =
      // 128.
      pixels[i] = static_cast<std::uint8_t>((buffers.sums[i] + count / 2) / count);
    }
  }
}

namespace {

// The units in flight, each slot holding one encoded unit until the calling thread
// has passed it on.
class Band : public UnitOrder {
 public:
  Band(int slots, int units) : UnitOrder(slots, units), m_encoded(static_cast<std::size_t>(slots)) {}
  // The slot belongs to the worker from claim to finished, and to the calling thread from
  // wait_for_unit to passed_on, so its contents need no lock.
  CompressedUnit& slot(std::int64_t unit) { return m_encoded[slot_of(unit)]; }

 private:
  std::vector<CompressedUnit> m_encoded;
};

// The rows of a unit, as they are: what compute_rows hands on.
class CopyRows : public UnitEncoder {
 public:
  explicit CopyRows(std::size_t row_bytes) : m_row_bytes(row_bytes) {}
  void encode(const RowUnit& unit, const std::uint8_t* rows, CompressedUnit& out) override {
    // A copy is needed because the worker computes its next unit into the same row buffer.
    out.deflated.assign(rows, rows + m_row_bytes * static_cast<std::size_t>(unit.count));
  }

 private:
  std::size_t m_row_bytes;
};

}  // namespace

PixelFormat pixel_format(const Request& request) {
  // Averaged samples give colours outside the four of the palette, so they need full RGB.
  return request.supersample > 1 ? PixelFormat::rgb : PixelFormat::four_colours;
}

bool compute_units(const Request& request, const Plotter& plotter, int threads, const MakeUnitEncoder& make_encoder,
                   const UnitSink& sink, const std::atomic<bool>& stop, std::string& error) {
  const SampleGrid grid(request, plotter);
  const int workers = threads < 1 ? 1 : threads;
  const std::size_t row_bytes = PngStream::row_bytes(request.width, pixel_format(request));
  // The second argument is the number of samples in one output row: width 1000 with k = 4 gives
  // 4000 across times 4 rows, 16000.
  const std::vector<RowUnit> units =
      units_of_rows(request.height, static_cast<long>(grid.across()) * request.supersample);
  int most_rows = 1;
  for (const RowUnit& unit : units) most_rows = std::max(most_rows, unit.count);
  // Four slots a worker let the others run ahead while the calling thread waits for a slow unit.
  Band band(workers * 4, static_cast<int>(units.size()));

  auto work = [&] {
    // An exception leaving a thread would terminate the process; caught here, it ends the band,
    // which also wakes the calling thread.
    try {
      WorkerBuffers buffers;
      std::vector<std::uint8_t> rows(row_bytes * static_cast<std::size_t>(most_rows));
      const std::unique_ptr<UnitEncoder> encoder = make_encoder();
      for (std::int64_t index = band.claim(); index >= 0; index = band.claim()) {
        const RowUnit& unit = units[static_cast<std::size_t>(index)];
        std::uint8_t* out = rows.data();
        for (int row = unit.first_row; row < unit.first_row + unit.count; ++row, out += row_bytes) {
          compute_row(grid, request, row, buffers, out);
        }
        encoder->encode(unit, rows.data(), band.slot(index));
        // Only after encoding: this is what lets the calling thread read the slot.
        band.finished(index);
      }
    } catch (const std::exception& failure) {
      band.end(std::string("a worker failed: ") + failure.what());
    }
  };
  // Fewer workers when the system lets fewer start; none at all is a failure.
  std::string reason;
  std::vector<std::thread> pool = start_threads(workers, work, reason);
  if (pool.empty()) {
    error = "cannot start a thread: " + reason;
    return false;
  }

  bool complete = true;
  for (const RowUnit& unit : units) {
    if (!band.wait_for_unit(unit.index, stop)) {
      complete = false;
      break;
    }
    // Once a stop is seen the sink is not called again, and the unit counts as incomplete.
    complete = !stop.load() && sink(unit, band.slot(unit.index));
    band.passed_on(unit.index);
    if (!complete) break;
  }
  band.end();
  // The workers use the grid, the units and the band of this call by reference, so none may
  // outlive it.
  for (std::thread& worker : pool) worker.join();
  // Read after the join, so that a late failure counts too, even if the sink already had every
  // unit.
  error = band.error();
  return complete && error.empty();
}

bool compute_rows(const Request& request, const Plotter& plotter, int threads, const RowSink& sink,
                  const std::atomic<bool>& stop, std::string& error) {
  const std::size_t row_bytes = PngStream::row_bytes(request.width, pixel_format(request));
  const auto copy_rows = [row_bytes] { return std::make_unique<CopyRows>(row_bytes); };
  const auto each_row = [&](const RowUnit& unit, const CompressedUnit& rows) {
    for (int r = 0; r < unit.count; ++r) {
      // A stop is noticed between rows here, not just between units.
      if (stop.load() || !sink(unit.first_row + r, rows.deflated.data() + row_bytes * static_cast<std::size_t>(r))) {
        return false;
      }
    }
    return true;
  };
  return compute_units(request, plotter, threads, copy_rows, each_row, stop, error);
}

}  // namespace render
