// radiolar's figure, z <- z^3 + 0.5, and its three colouring methods, each described
// once: its caption line, the constant, the step and its colour rule (see
// plot/formula.h). The plotter, --render's exact and fast arithmetic and the PC's pace
// all run these.
#pragma once

#include "plot/formula.h"

namespace radiolar {

struct Radiolarian {
  static constexpr complex constant{0.5, 0.0};
  template <class A, class Z>
  static Z step(A& a, const Z& z, const Z& c) {
    return a.add(a.multiply(z, a.multiply(z, z)), c);
  }
};

// Whether either part stayed below 10.
struct EscapeOfPart : Radiolarian {
  static constexpr const char* line = "         escape of part";
  template <class Real>
  static int colour(Real x, Real y, int /*i*/) {
    return plot::colour_by_both_parts(x, y);
  }
};

// In steps of the pass of escape.
struct EscapeOfWhole : Radiolarian {
  static constexpr const char* line = "         escape of whole";
  template <class Real>
  static int colour(Real /*x*/, Real /*y*/, int i) {
    return i == 10 ? 0 : 3 - i / 4;
  }
};

// By the pass of escape, modulo 10. Step 9 gives 4, one above the highest colour;
// putpixel keeps it harmless.
struct Modulus : Radiolarian {
  static constexpr const char* line = "         modulus";
  template <class Real>
  static int colour(Real /*x*/, Real /*y*/, int i) {
    return i == 10 ? 0 : (i % 10) / 3 + 1;
  }
};

// In the order of the menu: method 1 first.
using Methods = plot::MethodList<EscapeOfPart, EscapeOfWhole, Modulus>;

}  // namespace radiolar
