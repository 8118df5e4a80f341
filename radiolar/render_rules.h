// What --render needs to know of radiolar: its name, how its methods are chosen and named,
// its own pixel rule, and the limits its dialogue puts on the square.
#pragma once

#include "render/render.h"

namespace radiolar {
const render::Plotter& render_rules();
}
