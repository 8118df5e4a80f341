/*
 * Gathers what --render needs to draw biomorphs: the menu's formula count and the input limits
 * come from the dialogue, the names and exact colours from the plotter, so that both ways of
 * drawing agree.
 */
#include "biomorph/render_rules.h"

#include "biomorph/plotter.h"
#include "biomorph/biomorph_dialogue.h"

namespace biomorph {

// The fast arithmetic's row function, in each version built (fast_colours.cpp).
render::FastRowFunctions fast_colours();

const render::Plotter& render_rules() {
  // Made on the first call, so a caller may bind a reference to it even before main starts.
  static const render::Plotter rules{.program = "biomorph",
                                     .method_option = "formula",
                                     .methods = dialogue().menu_entries,
                                     .method_name = formula_name,
                                     .exact_colour = colour_without_key_tests,
                                     .exact_colours = colours_without_key_tests,
                                     .fast_colours = fast_colours(),
                                     .origin_lower = dialogue().origin_lower,
                                     .origin_upper = dialogue().origin_upper,
                                     .side_upper = dialogue().side_upper};
  return rules;
}

}  // namespace biomorph
