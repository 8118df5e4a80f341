// The colours of a row of points by a description's own iteration (plot/formula.h),
// several points side by side: each point goes through the same operations in the
// same order as when it is iterated alone, so its bits are the same, but the
// independent rounding chains of kLanes points are interleaved, so that the processor
// overlaps them. A lane whose point has escaped or taken its last pass takes the
// row's next point at once. There are no key tests: this is for pictures beyond the
// PC (--render --exact), never for the programs' own scan, whose key tests keep their
// moments.
#pragma once

#include <cstdint>

#include "plot/formula.h"

namespace plot {

template <class Method, int kLanes>
void colours_side_by_side(const double* xs, int count, double y, std::uint8_t* colours) {
  ExactArithmetic arithmetic;
  const complex c = Method::constant;
  complex z[kLanes];
  int passes[kLanes];
  int point[kLanes];  // the lane's point in the row, -1 once there is none left
  int next = 0;
  int busy = 0;
  const auto take_next = [&](int lane) {
    if (next < count) {
      z[lane] = complex{xs[next], y};
      passes[lane] = 0;
      point[lane] = next++;
      return true;
    }
    point[lane] = -1;
    return false;
  };
  for (int lane = 0; lane < kLanes; ++lane) busy += take_next(lane) ? 1 : 0;
  while (busy > 0) {
#pragma GCC unroll 4
    for (int lane = 0; lane < kLanes; ++lane) {
      if (point[lane] < 0) continue;
      z[lane] = Method::step(arithmetic, z[lane], c);
      const int i = ++passes[lane];
      const bool escaped = pc::hypot(z[lane].x, z[lane].y) > kEscapeModulus;
      if (escaped || i == kPasses) {
        // The step counter as iterate() gives it: the pass of the escape, or one past the last.
        colours[point[lane]] = static_cast<std::uint8_t>(Method::colour(z[lane].x, z[lane].y, escaped ? i : kPasses + 1) & 3);
        if (!take_next(lane)) --busy;
      }
    }
  }
}

// The exact colours of a row, as colour_of<Method, false> gives each. Passes of
// products and sums alone go four points side by side (measured on one thread,
// build/bench/render_benchmark_*, exact: 1.7 to 2.3 times one point at a time); passes
// with sines or exponentials spend their time in the extended format's sin, cos, sinh,
// cosh and pow, gain nothing, and go one at a time.
template <class Method>
void exact_colours(const double* xs, int count, double y, std::uint8_t* colours) {
  const Operations pass = operations_of_a_pass<Method>();
  if (pass.sines == 0 && pass.exponentials == 0) {
    colours_side_by_side<Method, 4>(xs, count, y, colours);
  } else {
    colours_side_by_side<Method, 1>(xs, count, y, colours);
  }
}

}  // namespace plot
