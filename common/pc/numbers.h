// The numeric library of the PC's C compiler, as the programs rely on it: text to
// number conversions by a strict decimal grammar, and the mathematical functions with
// their results in the 80-bit extended format (long double on x86-64), so that a
// result is rounded only when the caller stores it.
#pragma once

#include <cmath>
#include <cstdint>

namespace pc {

// The format in which every expression is evaluated: long double, the 80-bit extended
// format on x86-64. Where long double is another format, done in software (the
// quadruple precision of WebAssembly), a build may take double instead
// (BIOMORPH_EXTENDED_IS_DOUBLE): much faster, and a pixel can only differ where its
// orbit passes nearer the edge of escape than double's precision.
#ifdef BIOMORPH_EXTENDED_IS_DOUBLE
using Extended = double;
#else
using Extended = long double;
#endif

// The number at the start of `text`: white space skipped, an optional sign, digits
// with an optional decimal point, an optional exponent. Only that decimal prefix is
// converted (no hexadecimal, no "inf" or "nan"); a text that does not begin with a
// number gives 0, and a number beyond the double range gives an infinity with its sign.
double atof(const char* text);

// White space skipped, an optional sign, decimal digits up to the first other character,
// as a signed 32-bit integer that wraps past its range; 0 when there is no digit.
std::int32_t atol(const char* text);

// The square root of a^2 + b^2, the squares, the sum and the root all in extended format.
inline Extended hypot(double a, double b) {
  return std::sqrt(static_cast<Extended>(a) * a + static_cast<Extended>(b) * b);
}
inline double fabs(double a) { return std::fabs(a); }
inline Extended sin(double a) { return std::sin(static_cast<Extended>(a)); }
inline Extended cos(double a) { return std::cos(static_cast<Extended>(a)); }
inline Extended sinh(double a) { return std::sinh(static_cast<Extended>(a)); }
inline Extended cosh(double a) { return std::cosh(static_cast<Extended>(a)); }
inline Extended pow(double x, double y) { return std::pow(static_cast<Extended>(x), static_cast<Extended>(y)); }

}  // namespace pc
