// radiolar: draws the radiolarian figure of z^3 + 0.5 in three colourings on the
// emulated PC's graphics screen.
#include "app/run_program.h"
#include "radiolar/plotter.h"
#include "radiolar/radiolar_dialogue.h"

int main(int argc, char** argv) {
  const Dialogue& dialogue = radiolar::dialogue();
  const render::Plotter plotter{.program = "radiolar",
                                .method_option = "method",
                                .family = 1,
                                .methods = dialogue.menu_entries,
                                .method_name = radiolar::method_name,
                                .exact_colour = radiolar::colour_without_key_tests,
                                .origin_lower = dialogue.origin_lower,
                                .origin_upper = dialogue.origin_upper,
                                .side_upper = dialogue.side_upper};
  const app::Program program{"radiolar",
                             "Draw the radiolarian of z^3 + 0.5 in three colourings, in the style of a 1980s PC.",
                             &dialogue, &plotter};
  return app::run_program(argc, argv, program);
}
