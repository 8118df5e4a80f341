// The points a render samples and their colours, one row of samples at a time. The
// exact arithmetic places them as the programs' scan does (single-precision increment,
// start values rounded to double from the extended format) and colours them with the
// plotter's own rule; the fast one uses double precision and the vector row function.
#pragma once

#include <cstdint>

#include "render/fast_kernel.h"
#include "render/render.h"

namespace render {

class SampleGrid {
 public:
  SampleGrid(const Request& request, const Plotter& plotter);

  int across() const { return m_across; }
  int down() const { return m_down; }

  // The colours (0 to 3) of `count` samples of row `y_counter` (1 at the bottom, as
  // the programs count; of the piece, for a piece), from sample `first` (0 at the
  // left) to the right. A row is coloured in short runs of samples, so that a wide
  // picture costs no memory either.
  void colours(int y_counter, int first, int count, std::uint8_t* out) const;

  // Whether two neighbouring samples have the same start value: the side is too
  // small for the arithmetic to tell them apart.
  bool has_coinciding_samples() const;

 private:
  // The imaginary part of the start value of row `y_counter`, made when needed, so
  // that a picture's height costs no memory.
  double y_of(int y_counter) const;
  // The real part of the start value of sample `sample` (0 at the left).
  double x_of(int sample) const;

  const Plotter& m_plotter;
  int m_method;
  bool m_exact;
  FastRowFunction m_fast_row;
  double m_origin_x;
  double m_origin_y;
  int m_across;
  int m_first_column = 0;  // a piece's first sample is this many to the right of the whole's
  int m_down;
  int m_row_offset = 0;  // a piece's rows are these counters above the whole picture's
  float m_exact_increment = 0.0f;
  double m_fast_increment = 0.0;
};

}  // namespace render
