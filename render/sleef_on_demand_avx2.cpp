// SLEEF's vector functions of the AVX2 kernels (built with their flags, called only
// from them; see sleef_on_demand.h).
#include <sleef.h>

#include "render/sleef_on_demand.h"

// Declared as <sleef.h> declares them (with its const return types).
#pragma GCC diagnostic ignored "-Wignored-qualifiers"

CONST Sleef___m256d_2 Sleef_sincosd4_u35avx2(__m256d a) {
  static const auto f = reinterpret_cast<decltype(&Sleef_sincosd4_u35avx2)>(render::sleef_function("Sleef_sincosd4_u35avx2"));
  return f(a);
}
CONST __m256d Sleef_expd4_u10avx2(__m256d a) {
  static const auto f = reinterpret_cast<decltype(&Sleef_expd4_u10avx2)>(render::sleef_function("Sleef_expd4_u10avx2"));
  return f(a);
}
CONST __m256d Sleef_expm1d4_u10avx2(__m256d a) {
  static const auto f = reinterpret_cast<decltype(&Sleef_expm1d4_u10avx2)>(render::sleef_function("Sleef_expm1d4_u10avx2"));
  return f(a);
}
