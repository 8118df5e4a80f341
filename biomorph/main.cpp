// biomorph: draws biomorphs of five formulas on the emulated PC's graphics screen.
#include "app/run_program.h"
#include "biomorph/biomorph_dialogue.h"
#include "biomorph/plotter.h"

int main(int argc, char** argv) {
  const Dialogue& dialogue = biomorph::dialogue();
  const render::Plotter plotter{.program = "biomorph",
                                .method_option = "formula",
                                .family = 0,
                                .methods = dialogue.menu_entries,
                                .method_name = biomorph::formula_name,
                                .exact_colour = biomorph::colour_without_key_tests,
                                .origin_lower = dialogue.origin_lower,
                                .origin_upper = dialogue.origin_upper,
                                .side_upper = dialogue.side_upper};
  const app::Program program{"biomorph", "Draw biomorphs: pictures of five complex formulas, in the style of a 1980s PC.",
                             &dialogue, &plotter};
  return app::run_program(argc, argv, program);
}
