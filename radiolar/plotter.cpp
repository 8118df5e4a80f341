/*
 * Turns a method number, counted from 1 in menu order, into a colouring type fixed at compile
 * time, so the drawn picture and the entry points without key tests share one set of rules. The
 * drawing path writes the frame and caption text, then scans the picture with the chosen type.
 */
#include "radiolar/plotter.h"

#include "plot/plot.h"
#include "plot/side_by_side.h"
#include "radiolar/colourings.h"

namespace radiolar {

// The caption line names the method after its first nine blanks.
const char* method_name(int choice) {
  // The result points into the caption's static text, so nobody frees it; a caption with fewer
  // than nine leading blanks would lose letters here.
  return plot::with_method(Methods{}, choice, []<class M>() { return M::line; }) + 9;
}

int iterate(complex& z) { return plot::iterate<Radiolarian>(z); }

int colour_without_key_tests(int method, complex z) {
  return plot::with_method(Methods{}, method, [&]<class M>() { return plot::colour_of<M, false>(z); });
}

void colours_without_key_tests(int method, const double* xs, int count, double y, std::uint8_t* colours) {
  plot::with_method(Methods{}, method, [&]<class M>() { plot::exact_colours<M>(xs, count, y, colours); });
}

// Applies only the colour rule, without iterating: for method 2, i = 5 gives 3 - 5 / 4 = 2, and i
// = 10 gives 0.
int colour(int method, const complex& z, int i) {
  return plot::with_method(Methods{}, method, [&]<class M>() { return M::colour(z.x, z.y, i); });
}

int generator(int* choice, complex* c_passed, float* side) {
  const float increment_per_count = plot::increment_per_count(*side);
  complex c = *c_passed;
  plot::write_graph_frame(c, *side);
  pc::printf("\n\n  color  Z <- Z^3 + C     by \n");
  const complex zo = c;
  return plot::with_method(Methods{}, *choice, [&]<class M>() {
    pc::printf("%s", M::line);
    const plot::PictureInfo info{"radiolar", method_name(*choice), zo.x, zo.y, *side, plot::operations_of_a_pass<M>(), *choice};
    return plot::scan(zo, increment_per_count, [](complex& z) { return plot::colour_of<M>(z); }, info);
  });
}

}  // namespace radiolar
