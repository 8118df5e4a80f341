// SLEEF's scalar functions that the baseline fast kernels call, from its library
// loaded when first needed (render/on_demand_library.h).
#include <sleef.h>

#include "render/on_demand_library.h"

// Declared as <sleef.h> declares them (with its const return types).
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
RENDER_ON_DEMAND_FUNCTION(render::sleef_library(), CONST Sleef_double2, Sleef_sincos_u35, double)
RENDER_ON_DEMAND_FUNCTION(render::sleef_library(), CONST double, Sleef_exp_u10, double)
RENDER_ON_DEMAND_FUNCTION(render::sleef_library(), CONST double, Sleef_expm1_u10, double)
