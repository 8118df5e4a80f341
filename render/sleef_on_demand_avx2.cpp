// SLEEF's vector functions that the AVX2 fast kernels call (built with their flags,
// called only from them), from its library loaded when first needed
// (render/on_demand_library.h).
#include <sleef.h>

#include "render/on_demand_library.h"

// Declared as <sleef.h> declares them (with its const return types).
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
RENDER_ON_DEMAND_FUNCTION(render::sleef_library(), CONST Sleef___m256d_2, Sleef_sincosd4_u35avx2, __m256d)
RENDER_ON_DEMAND_FUNCTION(render::sleef_library(), CONST __m256d, Sleef_expd4_u10avx2, __m256d)
RENDER_ON_DEMAND_FUNCTION(render::sleef_library(), CONST __m256d, Sleef_expm1d4_u10avx2, __m256d)
