#include "render/sample_grid.h"

namespace render {

float exact_increment(float side, int count) {
  return static_cast<float>(static_cast<Extended>(side) / static_cast<Extended>(count));
}

SampleGrid::SampleGrid(const Request& request, const Plotter& plotter)
    : m_plotter(plotter), m_method(request.method), m_exact(request.exact), m_fast_row(best_fast_row_function()),
      m_origin_y(request.origin_y), m_down(request.height * request.supersample) {
  // A piece of a larger picture samples the whole picture's points at its own place.
  const int k = request.supersample;
  const int whole_across = (request.piece_of ? request.piece_of->whole_width : request.width) * k;
  const int first_column = request.piece_of ? request.piece_of->x * k : 0;
  m_row_offset = request.piece_of ? (request.piece_of->whole_height - request.piece_of->y - request.height) * k : 0;
  const int across = request.width * k;
  m_xs.resize(static_cast<std::size_t>(across));
  if (m_exact) {
    const float increment = exact_increment(static_cast<float>(request.side), whole_across);
    m_exact_increment = increment;
    for (int j = 0; j < across; ++j) m_xs[j] = start_value(first_column + j + 1, increment, request.origin_x);
  } else {
    m_fast_increment = request.side / whole_across;
    for (int j = 0; j < across; ++j) m_xs[j] = (first_column + j + 1) * m_fast_increment + request.origin_x;
  }
}

double SampleGrid::start_value(int counter, float increment, double origin) {
  const Extended widened = increment;
  return static_cast<double>(counter * widened + origin);
}

double SampleGrid::y_of(int y_counter) const {
  const int counter = y_counter + m_row_offset;
  return m_exact ? start_value(counter, m_exact_increment, m_origin_y) : counter * m_fast_increment + m_origin_y;
}

void SampleGrid::colours(int y_counter, std::uint8_t* out) const {
  const double y = y_of(y_counter);
  if (m_exact) {
    for (std::size_t k = 0; k < m_xs.size(); ++k) {
      out[k] = static_cast<std::uint8_t>(m_plotter.exact_colour(m_method, complex{m_xs[k], y}) & 3);
    }
    return;
  }
  m_fast_row(FastRow{m_plotter.family, m_method, m_xs.data(), across(), y}, out);
}

bool SampleGrid::has_coinciding_samples() const {
  for (std::size_t k = 1; k < m_xs.size(); ++k) {
    if (m_xs[k] == m_xs[k - 1]) return true;
  }
  for (int counter = 2; counter <= m_down; ++counter) {
    if (y_of(counter) == y_of(counter - 1)) return true;
  }
  return false;
}

}  // namespace render
