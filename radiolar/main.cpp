// radiolar: draws the radiolarian figure of z^3 + 0.5 in three colourings on the
// emulated PC's graphics screen.
#include "app/run_program.h"
#include "radiolar/render_rules.h"
#include "radiolar/radiolar_dialogue.h"

int main(int argc, char** argv) {
  const Dialogue& dialogue = radiolar::dialogue();
  const app::Program program{"radiolar",
                             "Draw the radiolarian of z^3 + 0.5 in three colourings, in the style of a 1980s PC.",
                             &dialogue, &radiolar::render_rules()};
  return app::run_program(argc, argv, program);
}
