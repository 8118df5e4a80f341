// biomorph's five formulas, each described once: its caption and constant lines, its
// constant, its step and its colour rule (see plot/formula.h). The plotter, --render's
// exact and fast arithmetic and the PC's pace all run these; a new formula is a new
// description here, added to Formulas, and a line of the menu.
#pragma once

#include "plot/formula.h"

namespace biomorph {

// Every formula colours alike: 3 once both parts have reached 10 in magnitude.
struct ColourByBothParts {
  template <class Real>
  static int colour(Real x, Real y, int /*i*/) {
    return plot::colour_by_both_parts(x, y);
  }
};

struct CubePlusC : ColourByBothParts {
  static constexpr const char* caption = "             Z <- Z^3 + C";
  static constexpr const char* constant_line = "\n            C =  %2.2f + %2.2fi";
  static constexpr complex constant{0.5, 0.0};
  template <class A, class Z>
  static Z step(A& a, const Z& z, const Z& c) {
    return a.add(a.multiply(z, a.multiply(z, z)), c);
  }
};

struct SinePlusSquare : ColourByBothParts {
  static constexpr const char* caption = "        Z <- SIN(Z) + Z^2 + C";
  static constexpr const char* constant_line = "\n         C =  %2.2f + %2.2fi";
  static constexpr complex constant{0.0, -1.0};
  template <class A, class Z>
  static Z step(A& a, const Z& z, const Z& c) {
    return a.add(a.add(a.multiply(z, z), a.sin(z)), c);
  }
};

struct HyperbolicSinePlusSquare : ColourByBothParts {
  static constexpr const char* caption = "        Z <- SINH(Z) + Z^2 + C";
  static constexpr const char* constant_line = "\n         C =  %2.2f + %2.2fi";
  static constexpr complex constant{0.0, -1.0};
  template <class A, class Z>
  static Z step(A& a, const Z& z, const Z& c) {
    return a.add(a.add(a.multiply(z, z), a.sinh(z)), c);
  }
};

struct FifthPowerPlusC : ColourByBothParts {
  static constexpr const char* caption = "             Z <- Z^5 + C";
  static constexpr const char* constant_line = "\n            C =  %2.2f + %2.2fi";
  static constexpr complex constant{0.5, -1.0};
  template <class A, class Z>
  static Z step(A& a, const Z& z, const Z& c) {
    return a.add(a.multiply(z, a.multiply(z, a.multiply(z, a.multiply(z, z)))), c);
  }
};

struct SinePlusExponential : ColourByBothParts {
  static constexpr const char* caption = "        Z <- SIN(Z) + E^Z + C";
  static constexpr const char* constant_line = "\n         C =  %2.2f + %2.2fi";
  static constexpr complex constant{0.0, -1.0};
  template <class A, class Z>
  static Z step(A& a, const Z& z, const Z& c) {
    return a.add(a.add(a.e_to_z(z), a.sin(z)), c);
  }
};

// In the order of the menu: formula 1 first.
using Formulas = plot::MethodList<CubePlusC, SinePlusSquare, HyperbolicSinePlusSquare, FifthPowerPlusC,
                                  SinePlusExponential>;

}  // namespace biomorph
