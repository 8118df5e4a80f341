/*
 * Prints the axis labels as consecutive console lines, so each line's place in the sequence fixes
 * its screen row.
 */
#include "plot/plot.h"

namespace plot {

void write_graph_frame(const complex& origin, float side) {
  pc::printf("%5.2f\n", static_cast<double>(static_cast<Extended>(origin.y) + side));
  pc::printf("  \n");
  for (const char* letter : {"I \n", "M \n", "A \n", "G \n", "I \n", "N \n", "A \n", "R \n", "Y \n"}) {
    pc::printf("%s", letter);
  }
  pc::printf("  \n");
  for (const char* letter : {"P \n", "A \n", "R \n", "T \n"}) pc::printf("%s", letter);
  pc::printf("  \n");
  pc::printf("  \n");
  // Row 19 from the top: 1 value, 9 + 4 letters and 4 blank lines precede it.
  pc::printf("%5.2f\n", origin.y);
  pc::printf("  \n");
  pc::printf("%5.2f REAL PART - COMPLEX PLANE  ", origin.x);
  pc::printf("%5.2f", static_cast<double>(static_cast<Extended>(origin.x) + side));
}

}  // namespace plot
