/*
 * Fills one render::Plotter with radiolar's callbacks and with limits read from dialogue(), and
 * returns a reference to it.
 */
#include "radiolar/render_rules.h"

#include "radiolar/plotter.h"
#include "radiolar/radiolar_dialogue.h"

namespace radiolar {

// The fast arithmetic's row function, in each version built (fast_colours.cpp).
render::FastRowFunctions fast_colours();

const render::Plotter& render_rules() {
  // Built once, on the first call, which also runs dialogue() and fast_colours(). The method count
  // and the square's limits are copied from the dialogue, not written again here, so a change
  // there reaches both ways of drawing.
  static const render::Plotter rules{.program = "radiolar",
                                     .method_option = "method",
                                     .methods = dialogue().menu_entries,
                                     .method_name = method_name,
                                     .exact_colour = colour_without_key_tests,
                                     .exact_colours = colours_without_key_tests,
                                     .fast_colours = fast_colours(),
                                     .origin_lower = dialogue().origin_lower,
                                     .origin_upper = dialogue().origin_upper,
                                     .side_upper = dialogue().side_upper};
  return rules;
}

}  // namespace radiolar
