// The points a render samples and their colours, one row of samples at a time. The
// exact arithmetic places them as the programs' scan does (single-precision increment,
// start values rounded to double from the extended format) and colours them with the
// plotter's own rule; the fast one uses double precision and the vector row function.
#pragma once

#include <cstdint>
#include <vector>

#include "render/fast_kernel.h"
#include "render/render.h"

namespace render {

class SampleGrid {
 public:
  SampleGrid(const Request& request, const Plotter& plotter);

  int across() const { return static_cast<int>(m_xs.size()); }
  int down() const { return static_cast<int>(m_ys.size()); }

  // The colours (0 to 3) of the samples of row `y_counter` (1 at the bottom, as the
  // programs count), from left to right: across() of them.
  void colours(int y_counter, std::uint8_t* out) const;

  // Whether two neighbouring samples have the same start value: the side is too
  // small for the arithmetic to tell them apart.
  bool has_coinciding_samples() const;

 private:
  const Plotter& m_plotter;
  int m_method;
  bool m_exact;
  FastRowFunction m_fast_row;
  std::vector<double> m_xs;  // real part of the start value, by x_counter - 1
  std::vector<double> m_ys;  // imaginary part, by y_counter - 1
};

}  // namespace render
