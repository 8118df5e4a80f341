// The box being dragged over a standing picture, as the terminal display draws it over
// what it shows of the graphics screen (in cells' colours or in the pixel image it
// sends), never into the screen itself: the outline of the whole pixels the box
// touches, one screen pixel wide, in red, a colour that no picture has (white, as the
// window draws it, would vanish over the white that fills many pictures).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "explore/pointing.h"
#include "pc/graphics_screen.h"

namespace display::terminal {

// The colours that the terminal shows over the graphics screen's area: the screen's
// four, and the box's as a fifth.
inline constexpr std::uint8_t kBoxColour = 4;
inline constexpr std::array<std::uint32_t, 5> kShownRgb = {pc::kPaletteRgb[0], pc::kPaletteRgb[1], pc::kPaletteRgb[2],
                                                           pc::kPaletteRgb[3], 0xFF0000};

struct BoxOutline {
  int left = 0;  // screen pixels, the edges included
  int top = 0;
  int right = 0;
  int bottom = 0;

  static BoxOutline around(const explore::Square& box) {
    return {static_cast<int>(std::floor(box.left)), static_cast<int>(std::floor(box.top)),
            static_cast<int>(std::floor(box.right)), static_cast<int>(std::floor(box.bottom))};
  }
  bool on_edge(int x, int y) const {
    const bool across = x >= left && x <= right;
    const bool down = y >= top && y <= bottom;
    return (across && (y == top || y == bottom)) || (down && (x == left || x == right));
  }
  // The colour shown at (x, y) with the outline over the screen's `pixel`.
  std::uint8_t over(int x, int y, std::uint8_t pixel) const { return on_edge(x, y) ? kBoxColour : pixel; }
  bool operator==(const BoxOutline&) const = default;
};

}  // namespace display::terminal
