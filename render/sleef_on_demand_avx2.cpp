// SLEEF's vector functions that the AVX2 fast kernels call (built with their flags,
// called only from them), from its library loaded when first needed
// (render/on_demand_library.h).
#include <sleef.h>

#include "render/on_demand_library.h"

// Declared as <sleef.h> declares them (with its const return types).
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
CONST Sleef___m256d_2 Sleef_sincosd4_u35avx2(__m256d a) {
  static const auto f = render::function_of<decltype(&Sleef_sincosd4_u35avx2)>(render::sleef_library(), "Sleef_sincosd4_u35avx2");
  return f(a);
}
CONST __m256d Sleef_expd4_u10avx2(__m256d a) {
  static const auto f = render::function_of<decltype(&Sleef_expd4_u10avx2)>(render::sleef_library(), "Sleef_expd4_u10avx2");
  return f(a);
}
CONST __m256d Sleef_expm1d4_u10avx2(__m256d a) {
  static const auto f = render::function_of<decltype(&Sleef_expm1d4_u10avx2)>(render::sleef_library(), "Sleef_expm1d4_u10avx2");
  return f(a);
}
