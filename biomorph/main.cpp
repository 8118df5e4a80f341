// biomorph: draws biomorphs of five formulas on the emulated PC's graphics screen.
#include "app/run_program.h"
#include "biomorph/biomorph_dialogue.h"
#include "biomorph/render_rules.h"

int main(int argc, char** argv) {
  const Dialogue& dialogue = biomorph::dialogue();
  const app::Program program{"biomorph", "Draw biomorphs: pictures of five complex formulas, in the style of a 1980s PC.",
                             &dialogue, &biomorph::render_rules()};
  return app::run_program(argc, argv, program);
}
