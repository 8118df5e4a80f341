#include "film/frame_stream.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "render/png_stream.h"
#include "render/row_pipeline.h"
#include "render/sample_grid.h"
#include "render/unit_order.h"
#include "render/worker_threads.h"

namespace film {
namespace {

// One frame's request and the points it samples, shared by the workers on its rows.
struct FrameGrid {
  FrameGrid(render::Request frame_request, const render::Plotter& plotter)
      : request(std::move(frame_request)), grid(request, plotter) {}
  const render::Request request;
  const render::SampleGrid grid;
};

// One unit of work: a few rows of one frame.
struct Unit {
  std::int64_t number = -1;  // in the whole stream; -1: none left
  int first_row = 0;
  int end_row = 0;
  std::shared_ptr<const FrameGrid> frame;
};

// The units in flight, numbered through all the frames, each slot holding one
// finished unit until the calling thread has passed it on. Each frame's grid is made
// when its first unit is claimed and dropped once the frame is passed on.
class StreamBand : public render::UnitOrder {
 public:
  StreamBand(int slots, long frames, int height, int rows_per_unit, std::size_t unit_bytes,
             const FrameRequests& requests, const render::Plotter& plotter)
      : UnitOrder(slots, static_cast<std::int64_t>(frames) * ((height + rows_per_unit - 1) / rows_per_unit)),
        m_units_per_frame((height + rows_per_unit - 1) / rows_per_unit),
        m_height(height),
        m_rows_per_unit(rows_per_unit),
        m_unit_bytes(unit_bytes),
        m_requests(requests),
        m_plotter(plotter),
        m_bytes(static_cast<std::size_t>(slots) * unit_bytes) {}

  int units_per_frame() const { return m_units_per_frame; }
  int rows_per_unit() const { return m_rows_per_unit; }
  std::uint8_t* slot(std::int64_t unit) { return &m_bytes[slot_of(unit) * m_unit_bytes]; }

  // Worker: the next unit to compute with its frame's grid; number -1 when there is
  // none left or the stream has ended.
  Unit claim_unit() {
    Unit unit;
    unit.number = claim();
    if (unit.number < 0) return unit;
    const long frame = static_cast<long>(unit.number / m_units_per_frame);
    unit.first_row = static_cast<int>(unit.number % m_units_per_frame) * m_rows_per_unit;
    unit.end_row = std::min(m_height, unit.first_row + m_rows_per_unit);
    std::lock_guard lock(m_grids_mutex);
    std::shared_ptr<const FrameGrid>& grid = m_grids[frame];
    if (!grid) grid = std::make_shared<const FrameGrid>(m_requests(frame), m_plotter);
    unit.frame = grid;
    return unit;
  }
  void passed_on(std::int64_t unit) {
    // Every unit of a frame has been claimed once its last is passed on.
    if ((unit + 1) % m_units_per_frame == 0) {
      std::lock_guard lock(m_grids_mutex);
      m_grids.erase(static_cast<long>(unit / m_units_per_frame));
    }
    UnitOrder::passed_on(unit);
  }

 private:
  const int m_units_per_frame;
  const int m_height;
  const int m_rows_per_unit;
  const std::size_t m_unit_bytes;
  const FrameRequests& m_requests;
  const render::Plotter& m_plotter;
  std::vector<std::uint8_t> m_bytes;
  std::mutex m_grids_mutex;
  std::map<long, std::shared_ptr<const FrameGrid>> m_grids;
};

}  // namespace

bool compute_frames(long count, const FrameRequests& frames, const render::Plotter& plotter, int threads,
                    FrameSink& sink, const std::atomic<bool>& stop, std::string& error) {
  if (count <= 0) return true;
  const render::Request first = frames(0);
  const int workers = threads < 1 ? 1 : threads;
  const std::size_t row_bytes = render::PngStream::row_bytes(first.width, render::pixel_format(first));
  // Units of rows as a render of one frame cuts them.
  const long samples_per_row = static_cast<long>(first.width) * first.supersample * first.supersample;
  const std::vector<render::RowUnit> cut = render::units_of_rows(first.height, samples_per_row);
  const int rows_per_unit = cut.empty() ? first.height : cut.front().count;
  StreamBand band(workers * 4, count, first.height, rows_per_unit, row_bytes * static_cast<std::size_t>(rows_per_unit),
                  frames, plotter);

  auto work = [&] {
    try {
      render::WorkerBuffers buffers;
      for (Unit unit = band.claim_unit(); unit.number >= 0; unit = band.claim_unit()) {
        std::uint8_t* out = band.slot(unit.number);
        for (int row = unit.first_row; row < unit.end_row; ++row, out += row_bytes) {
          render::compute_row(unit.frame->grid, unit.frame->request, row, buffers, out);
        }
        band.finished(unit.number);
      }
    } catch (const std::exception& failure) {
      band.end(std::string("a worker failed: ") + failure.what());
    }
  };
  // Fewer workers when the system lets fewer start; none at all is a failure.
  std::string reason;
  std::vector<std::thread> pool = render::start_threads(workers, work, reason);
  if (pool.empty()) {
    error = "cannot start a thread: " + reason;
    return false;
  }

  std::string sink_error;
  bool complete = true;
  for (std::int64_t unit = 0; unit < band.units() && complete; ++unit) {
    if (!band.wait_for_unit(unit, stop)) {
      complete = false;
      break;
    }
    const long frame = static_cast<long>(unit / band.units_per_frame());
    const int part = static_cast<int>(unit % band.units_per_frame());
    if (part == 0) complete = sink.begin_frame(frame, sink_error);
    const std::uint8_t* rows = band.slot(unit);
    const int first_row = part * band.rows_per_unit();
    const int end_row = std::min(first.height, first_row + band.rows_per_unit());
    for (int row = first_row; row < end_row && complete; ++row, rows += row_bytes) {
      complete = !stop.load() && sink.write_row(rows, sink_error);
    }
    if (complete && part == band.units_per_frame() - 1) complete = sink.end_frame(frame, sink_error);
    band.passed_on(unit);
  }
  band.end();
  for (std::thread& worker : pool) worker.join();
  error = !sink_error.empty() ? sink_error : band.error();
  return complete && error.empty();
}

}  // namespace film
