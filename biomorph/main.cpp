// biomorph: draws biomorphs of five formulas on the emulated PC's graphics screen.
#include "app/run_program.h"
#include "biomorph/biomorph_dialogue.h"
#include "biomorph/plotter.h"

int main(int argc, char** argv) {
  const Dialogue& dialogue = biomorph::dialogue();
  const render::Plotter plotter{"biomorph",           "formula",
                                0,                    dialogue.menu_entries,
                                biomorph::formula_name, biomorph::colour_without_key_tests,
                                dialogue.origin_lower, dialogue.origin_upper,
                                dialogue.side_upper};
  const app::Program program{"biomorph", "Draw biomorphs: pictures of five complex formulas, in the style of a 1980s PC.",
                             &dialogue, &plotter};
  return app::run_program(argc, argv, program);
}
