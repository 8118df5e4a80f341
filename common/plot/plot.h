// What both plotters share: the graph frame of axis labels around the picture, and
// the scan that computes and plots its 150 x 150 pixels row by row from the bottom,
// testing for a key before every row and every pixel (and, inside the iteration that
// the plotter supplies, before every pass), then reads the key that ends the picture.
#pragma once

#include "complex/complex.h"
#include "pc/console.h"
#include "pc/display_port.h"
#include "plot/picture.h"

namespace plot {

inline constexpr int kPictureSize = pc::kPictureArea.size;
inline constexpr int kPictureLeft = pc::kPictureArea.left - 1;  // pixel column x_counter + 50

// The side length divided by `count` in the extended format, rounded to single
// precision: the step from one pixel to the next.
inline float increment_for(float side, int count) {
  return static_cast<float>(static_cast<Extended>(side) / static_cast<Extended>(count));
}
inline float increment_per_count(float side) { return increment_for(side, kPictureSize); }

// One part of a start value: `counter` increments (1 for the first pixel) from the
// origin's part, in the extended format, rounded to double.
inline double start_part(int counter, float increment, double origin_part) {
  return static_cast<double>(counter * static_cast<Extended>(increment) + origin_part);
}

// The start value of the pixel at `x_counter` across and `y_counter` up (1 to 150).
inline complex start_value(const complex& origin, float increment, int x_counter, int y_counter) {
  return {start_part(x_counter, increment, origin.x), start_part(y_counter, increment, origin.y)};
}

// Writes the axis labels from the top-left cell: the top and bottom imaginary values,
// IMAGINARY PART downwards, and the real-axis row ending with the right-hand value,
// with no line end after it.
void write_graph_frame(const complex& origin, float side);

// Announces the picture's start and runs the scan from origin `zo`. `colour_of(z)`
// iterates the start value `z` in place (testing kbhit before every pass) and returns
// the pixel's colour. When the scan has
// ended, complete or stopped by a key, the picture is announced as standing and the
// key that ends it is read with getche and returned.
template <class ColourOf>
int scan(const complex& zo, float increment_per_count, ColourOf&& colour_of, const PictureInfo& info) {
  announce_picture_start(info);
  for (int y_counter = 1; y_counter <= kPictureSize; ++y_counter) {
    if (pc::kbhit()) break;
    for (int x_counter = 1; x_counter <= kPictureSize; ++x_counter) {
      if (pc::kbhit()) break;
      complex z = start_value(zo, increment_per_count, x_counter, y_counter);
      const int color = colour_of(z);
      pc::putpixel(x_counter + kPictureLeft, kPictureSize - y_counter, color);
    }
  }
  announce_picture(info, pc::machine().graphics_screen());
  return pc::getche();
}

}  // namespace plot
