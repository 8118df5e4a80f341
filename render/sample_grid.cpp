/*
 * Places a picture's samples on the plane and colours them a run at a time, by the exact rule or
 * the fast one. The constructor fixes the increment and a piece's offsets, and nothing changes
 * afterwards, so the workers can share one grid. The plotter is held by reference and must outlive
 * it.
 */
#include "render/sample_grid.h"

#include "plot/plot.h"

namespace render {

SampleGrid::SampleGrid(const Request& request, const Plotter& plotter)
    : m_plotter(plotter), m_method(request.method), m_exact(request.exact),
      m_fast_row(best_fast_row_function(plotter.fast_colours)), m_origin_x(request.origin_x),
      m_origin_y(request.origin_y), m_across(request.width * request.supersample),
      m_down(request.height * request.supersample) {
  // A piece of a larger picture samples the whole picture's points at its own place.
  const int k = request.supersample;
  const int whole_across = (request.piece_of ? request.piece_of->whole_width : request.width) * k;
  m_first_column = request.piece_of ? request.piece_of->x * k : 0;
  // A piece's y counts from the top but counters from the bottom: a piece 300 high at y = 200 of
  // 1000 rows has offset 500, so its top counter 300 is the whole's 800.
  m_row_offset = request.piece_of ? (request.piece_of->whole_height - request.piece_of->y - request.height) * k : 0;
  if (m_exact) {
    m_exact_increment = plot::increment_for(static_cast<float>(request.side), whole_across);
  } else {
    m_fast_increment = request.side / whole_across;
  }
}

double SampleGrid::x_of(int sample) const {
  const int counter = m_first_column + sample + 1;
  // Each point comes from its counter alone, not from the point before, so a piece gets the same
  // values as the whole picture.
  return m_exact ? plot::start_part(counter, m_exact_increment, m_origin_x) : counter * m_fast_increment + m_origin_x;
}

double SampleGrid::y_of(int y_counter) const {
  const int counter = y_counter + m_row_offset;
  return m_exact ? plot::start_part(counter, m_exact_increment, m_origin_y) : counter * m_fast_increment + m_origin_y;
}

void SampleGrid::colours(int y_counter, int first, int count, std::uint8_t* out) const {
  const double y = y_of(y_counter);
  constexpr int kRun = 1024;
  double xs[kRun];
  for (int done = 0; done < count;) {
    const int run = count - done < kRun ? count - done : kRun;
    for (int k = 0; k < run; ++k) xs[k] = x_of(first + done + k);
    if (m_exact) {
      m_plotter.exact_colours(m_method, xs, run, y, out + done);
    } else {
      m_fast_row(FastRow{m_method, xs, run, y}, out + done);
    }
    done += run;
  }
}

bool SampleGrid::has_coinciding_samples() const {
  // Every pair is compared, since doubles lie further apart away from zero and samples may
  // coincide in just one part of the picture.
  for (int sample = 1; sample < m_across; ++sample) {
    if (x_of(sample) == x_of(sample - 1)) return true;
  }
  for (int counter = 2; counter <= m_down; ++counter) {
    if (y_of(counter) == y_of(counter - 1)) return true;
  }
  return false;
}

}  // namespace render
