// The colours of a row of points by a plotter's own iteration, several points side by
// side: each point goes through the same operations in the same order as when it is
// iterated alone, so its bits are the same, but the independent rounding chains of
// kLanes points are interleaved, so that the processor overlaps them. A lane whose
// point has escaped or taken its last step takes the row's next point at once. There
// are no key tests: this is for pictures beyond the PC (--render --exact), never for
// the programs' own scan, whose key tests keep their moments.
#pragma once

#include <cstdint>

#include "complex/complex.h"
#include "pc/numbers.h"

namespace plot {

// At most 11 steps; a point escapes when its modulus passes 10. `step(z)` is one step
// z <- f(z) + C; `colour(z, i)` colours a point from its last value and its step
// counter: the step of its escape (1 to 11), or 12 when it never escaped.
template <int kLanes, class Step, class Colour>
void colours_side_by_side(const double* xs, int count, double y, std::uint8_t* colours, Step step, Colour colour) {
  complex z[kLanes];
  int steps[kLanes];
  int point[kLanes];  // the lane's point in the row, -1 once there is none left
  int next = 0;
  int busy = 0;
  const auto take_next = [&](int lane) {
    if (next < count) {
      z[lane] = complex{xs[next], y};
      steps[lane] = 0;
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
      step(z[lane]);
      const int i = ++steps[lane];
      const bool escaped = pc::hypot(z[lane].x, z[lane].y) > 10.0;
      if (escaped || i == 11) {
        colours[point[lane]] = static_cast<std::uint8_t>(colour(z[lane], escaped ? i : 12) & 3);
        if (!take_next(lane)) --busy;
      }
    }
  }
}

}  // namespace plot
