// The box being dragged over a standing picture, as the terminal display draws it over
// what it shows of the graphics screen (in cells' colours or in the pixel image it
// sends), never into the screen itself: the outline of the whole pixels the box
// touches, one screen pixel wide, in white, as the window draws it.
#pragma once

#include <cmath>
#include <cstdint>

#include "explore/pointing.h"

namespace display::terminal {

struct BoxOutline {
  int left = 0;  // screen pixels, the edges included
  int top = 0;
  int right = 0;
  int bottom = 0;

  static constexpr std::uint8_t kColour = 3;  // white in the graphics palette

  static BoxOutline around(const explore::Square& box) {
    return {static_cast<int>(std::floor(box.left)), static_cast<int>(std::floor(box.top)),
            static_cast<int>(std::floor(box.right)), static_cast<int>(std::floor(box.bottom))};
  }
  bool on_edge(int x, int y) const {
    const bool across = x >= left && x <= right;
    const bool down = y >= top && y <= bottom;
    return (across && (y == top || y == bottom)) || (down && (x == left || x == right));
  }
  // The pixel shown at (x, y) with the outline over `pixel`.
  std::uint8_t over(int x, int y, std::uint8_t pixel) const { return on_edge(x, y) ? kColour : pixel; }
  bool operator==(const BoxOutline&) const = default;
};

}  // namespace display::terminal
