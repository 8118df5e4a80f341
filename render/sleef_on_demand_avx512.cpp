// SLEEF's vector functions that the AVX-512 fast kernels call (built with their flags,
// called only from them), from its library loaded when first needed
// (render/on_demand_library.h).
#include <sleef.h>

#include "render/on_demand_library.h"

// Declared as <sleef.h> declares them (with its const return types).
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
RENDER_ON_DEMAND_FUNCTION(render::sleef_library(), CONST Sleef___m512d_2, Sleef_sincosd8_u35avx512f, __m512d)
RENDER_ON_DEMAND_FUNCTION(render::sleef_library(), CONST __m512d, Sleef_expd8_u10avx512f, __m512d)
RENDER_ON_DEMAND_FUNCTION(render::sleef_library(), CONST __m512d, Sleef_expm1d8_u10avx512f, __m512d)
