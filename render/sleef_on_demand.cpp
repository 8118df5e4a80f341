// SLEEF's scalar functions that the baseline fast kernels call, from its library
// loaded when first needed (render/on_demand_library.h).
#include <sleef.h>

#include "render/on_demand_library.h"

// Declared as <sleef.h> declares them (with its const return types).
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
CONST Sleef_double2 Sleef_sincos_u35(double a) {
  static const auto f = render::function_of<decltype(&Sleef_sincos_u35)>(render::sleef_library(), "Sleef_sincos_u35");
  return f(a);
}
CONST double Sleef_exp_u10(double a) {
  static const auto f = render::function_of<decltype(&Sleef_exp_u10)>(render::sleef_library(), "Sleef_exp_u10");
  return f(a);
}
CONST double Sleef_expm1_u10(double a) {
  static const auto f = render::function_of<decltype(&Sleef_expm1_u10)>(render::sleef_library(), "Sleef_expm1_u10");
  return f(a);
}
