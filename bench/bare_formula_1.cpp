// The bare computation of a formula-1 picture: the 22,500 pixels of the square from
// -2 - 2i with side 4, by the plotter's own iteration without key tests, printed as
// one digit a pixel, 150 rows from the bottom. startup_benchmark compares a whole
// session that draws the same picture with this.
#include <cstdio>
#include <string>

#include "plot/plot.h"
#include "biomorph/plotter.h"

int main() {
  const complex origin{-2.0, -2.0};
  const float increment = plot::increment_per_count(4.0f);
  std::string rows;
  rows.reserve((plot::kPictureSize + 1) * plot::kPictureSize);
  for (int y_counter = 1; y_counter <= plot::kPictureSize; ++y_counter) {
    for (int x_counter = 1; x_counter <= plot::kPictureSize; ++x_counter) {
      const complex z = plot::start_value(origin, increment, x_counter, y_counter);
      rows += static_cast<char>('0' + biomorph::colour_without_key_tests(1, z));
    }
    rows += '\n';
  }
  return std::fwrite(rows.data(), 1, rows.size(), stdout) == rows.size() ? 0 : 1;
}
