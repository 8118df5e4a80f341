#include "render/row_pipeline.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/graphics_screen.h"
#include "render/sample_grid.h"

namespace render {
namespace {

// Each worker's own buffers: one row of sample colours and the colour sums of a row
// of pixels.
struct WorkerBuffers {
  std::vector<std::uint8_t> samples;
  std::vector<std::uint32_t> sums;
};

// Computes output row `row` (0 at the top) into `out`, encoded for the PNG.
void compute_row(const SampleGrid& grid, const Request& request, int row, WorkerBuffers& buffers, std::uint8_t* out) {
  const int k = request.supersample;
  const int width = request.width;
  // Output row 0 is the top of the picture: the highest y_counter.
  const int top_counter = (request.height - row) * k;
  buffers.samples.resize(static_cast<std::size_t>(grid.across()));
  if (k == 1) {
    grid.colours(top_counter, buffers.samples.data());
    const std::size_t bytes = PngStream::row_bytes(width, PixelFormat::four_colours);
    for (std::size_t b = 0; b < bytes; ++b) out[b] = 0;
    for (int x = 0; x < width; ++x) {
      out[x / 4] = static_cast<std::uint8_t>(out[x / 4] | (buffers.samples[static_cast<std::size_t>(x)] << (6 - 2 * (x % 4))));
    }
    return;
  }
  buffers.sums.assign(static_cast<std::size_t>(width) * 3, 0);
  for (int sub = 0; sub < k; ++sub) {
    grid.colours(top_counter - sub, buffers.samples.data());
    for (int x = 0; x < width; ++x) {
      std::uint32_t* sum = &buffers.sums[static_cast<std::size_t>(x) * 3];
      for (int s = 0; s < k; ++s) {
        const std::uint32_t rgb = pc::kPaletteRgb[buffers.samples[static_cast<std::size_t>(x * k + s)]];
        sum[0] += rgb >> 16;
        sum[1] += (rgb >> 8) & 0xFF;
        sum[2] += rgb & 0xFF;
      }
    }
  }
  const auto count = static_cast<std::uint32_t>(k * k);
  for (std::size_t i = 0; i < buffers.sums.size(); ++i) {
    out[i] = static_cast<std::uint8_t>((buffers.sums[i] + count / 2) / count);
  }
}

// The rows in flight: a ring of slots, each holding one finished row until the
// calling thread has passed it on. A worker claims the next row only when its slot is
// free, so each row passed on wakes at most one waiting worker.
class Band {
 public:
  Band(int slots, int rows, std::size_t row_bytes)
      : m_slots(slots), m_rows(rows), m_row_bytes(row_bytes), m_bytes(static_cast<std::size_t>(slots) * row_bytes),
        m_row_in_slot(static_cast<std::size_t>(slots), -1) {}

  std::uint8_t* slot(int row) { return &m_bytes[static_cast<std::size_t>(row % m_slots) * m_row_bytes]; }

  // Worker: the next row to compute, once its slot is free; -1 when there is none
  // left or the render has ended.
  int claim() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      if (m_ended || m_next >= m_rows) return -1;
      if (m_next < m_passed_on + m_slots) return m_next++;
      m_room.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  void finished(int row) {
    bool awaited = false;
    {
      std::lock_guard lock(m_mutex);
      m_row_in_slot[static_cast<std::size_t>(row % m_slots)] = row;
      awaited = row == m_passed_on;
    }
    if (awaited) m_done.notify_one();
  }
  // Calling thread: waits until `row` is finished, looking at `stop` every 100 ms.
  bool wait_for_row(int row, const std::atomic<bool>& stop) {
    std::unique_lock lock(m_mutex);
    while (m_row_in_slot[static_cast<std::size_t>(row % m_slots)] != row) {
      if (m_ended || stop.load()) return false;
      m_done.wait_for(lock, std::chrono::milliseconds(100));
    }
    return true;
  }
  void passed_on(int row) {
    {
      std::lock_guard lock(m_mutex);
      m_passed_on = row + 1;
    }
    m_room.notify_one();
  }
  void end(const std::string& error = {}) {
    {
      std::lock_guard lock(m_mutex);
      m_ended = true;
      if (m_error.empty()) m_error = error;
    }
    m_room.notify_all();
    m_done.notify_all();
  }
  std::string error() {
    std::lock_guard lock(m_mutex);
    return m_error;
  }

 private:
  const int m_slots;
  const int m_rows;
  const std::size_t m_row_bytes;
  std::vector<std::uint8_t> m_bytes;
  std::vector<int> m_row_in_slot;
  std::mutex m_mutex;
  std::condition_variable m_room;
  std::condition_variable m_done;
  int m_next = 0;
  int m_passed_on = 0;
  bool m_ended = false;
  std::string m_error;
};

}  // namespace

PixelFormat pixel_format(const Request& request) {
  return request.supersample > 1 ? PixelFormat::rgb : PixelFormat::four_colours;
}

bool compute_rows(const Request& request, const Plotter& plotter, int threads, const RowSink& sink,
                  const std::atomic<bool>& stop, std::string& error) {
  const SampleGrid grid(request, plotter);
  const int workers = threads < 1 ? 1 : threads;
  Band band(workers * 8, request.height, PngStream::row_bytes(request.width, pixel_format(request)));

  auto work = [&] {
    try {
      WorkerBuffers buffers;
      for (int row = band.claim(); row >= 0; row = band.claim()) {
        compute_row(grid, request, row, buffers, band.slot(row));
        band.finished(row);
      }
    } catch (const std::exception& failure) {
      band.end(std::string("a worker failed: ") + failure.what());
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) pool.emplace_back(work);

  bool complete = true;
  for (int row = 0; row < request.height; ++row) {
    if (!band.wait_for_row(row, stop) || !sink(row, band.slot(row))) {
      complete = false;
      break;
    }
    band.passed_on(row);
  }
  band.end();
  for (std::thread& worker : pool) worker.join();
  error = band.error();
  return complete && error.empty();
}

}  // namespace render
