#include "render/sample_grid.h"

namespace render {

float exact_increment(float side, int count) {
  return static_cast<float>(static_cast<Extended>(side) / static_cast<Extended>(count));
}

SampleGrid::SampleGrid(const Request& request, const Plotter& plotter)
    : m_plotter(plotter), m_method(request.method), m_exact(request.exact), m_fast_row(best_fast_row_function()) {
  const int across = request.width * request.supersample;
  const int down = request.height * request.supersample;
  m_xs.resize(static_cast<std::size_t>(across));
  m_ys.resize(static_cast<std::size_t>(down));
  if (m_exact) {
    const float increment = exact_increment(static_cast<float>(request.side), across);
    const Extended widened = increment;
    for (int k = 1; k <= across; ++k) m_xs[k - 1] = static_cast<double>(k * widened + request.origin_x);
    for (int k = 1; k <= down; ++k) m_ys[k - 1] = static_cast<double>(k * widened + request.origin_y);
  } else {
    const double increment = request.side / across;
    for (int k = 1; k <= across; ++k) m_xs[k - 1] = k * increment + request.origin_x;
    for (int k = 1; k <= down; ++k) m_ys[k - 1] = k * increment + request.origin_y;
  }
}

void SampleGrid::colours(int y_counter, std::uint8_t* out) const {
  const double y = m_ys[static_cast<std::size_t>(y_counter - 1)];
  if (m_exact) {
    m_plotter.exact_colours(m_method, m_xs.data(), across(), y, out);
    return;
  }
  m_fast_row(FastRow{m_plotter.family, m_method, m_xs.data(), across(), y}, out);
}

bool SampleGrid::has_coinciding_samples() const {
  for (const std::vector<double>* values : {&m_xs, &m_ys}) {
    for (std::size_t k = 1; k < values->size(); ++k) {
      if ((*values)[k] == (*values)[k - 1]) return true;
    }
  }
  return false;
}

}  // namespace render
