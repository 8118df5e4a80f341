/*
 * Turns a formula number chosen at run time into a formula type through plot::with_method, so that
 * one description serves every use. The interactive picture goes through generator, which also
 * writes the frame, caption and constant; the other colour functions draw nothing.
 */
#include "biomorph/plotter.h"

#include <cstring>

#include "biomorph/formulas.h"
#include "plot/plot.h"
#include "plot/side_by_side.h"

namespace biomorph {

int colour_without_key_tests(int formula, complex z) {
  return plot::with_method(Formulas{}, formula, [&]<class F>() { return plot::colour_of<F, false>(z); });
}

void colours_without_key_tests(int formula, const double* xs, int count, double y, std::uint8_t* colours) {
  plot::with_method(Formulas{}, formula, [&]<class F>() { plot::exact_colours<F>(xs, count, y, colours); });
}

const char* formula_name(int choice) {
  const char* caption = plot::with_method(Formulas{}, choice, []<class F>() { return F::caption; });
  // Moves past the blanks inside the same literal, 8 of them for formula 2, so there is nothing to
  // free.
  return caption + std::strspn(caption, " ");
}

int generator(int* choice, complex* c_passed, float* side) {
  const float increment_per_count = plot::increment_per_count(*side);
  complex c = *c_passed;
  plot::write_graph_frame(c, *side);
  // Keeps the origin for the scan, because c is overwritten below with the formula's constant.
  const complex zo = c;
  pc::printf("\n\n");
  return plot::with_method(Formulas{}, *choice, [&]<class F>() {
    c = F::constant;
    pc::printf("%s", F::caption);
    pc::printf(F::constant_line, c.x, c.y);
    const plot::PictureInfo info{"biomorph", formula_name(*choice), zo.x, zo.y, *side, plot::operations_of_a_pass<F>(), *choice};
    return plot::scan(zo, increment_per_count, [](complex& z) { return plot::colour_of<F>(z); }, info);
  });
}

}  // namespace biomorph
