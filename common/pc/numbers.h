// The numeric library of the PC's C compiler, as the programs rely on it: text to
// number conversions by a strict decimal grammar, and the mathematical functions with
// their results in the 80-bit extended format (long double on x86-64), so that a
// result is rounded only when the caller stores it.
#pragma once

#include <cmath>
#include <compare>
#include <cstdint>

namespace pc {

// The format in which every expression is evaluated: the 80-bit extended format,
// long double on x86-64. Where long double is wider, done in software (the quadruple
// precision of WebAssembly), a build takes X87Extended (BIOMORPH_X87_IN_SOFTWARE): the
// wider number rounded to the 80-bit format's significand after every operation, which
// gives the 80-bit results of the four operations and the square root. A build may
// take double instead (BIOMORPH_EXTENDED_IS_DOUBLE), for measuring.
class X87Extended;
#if defined(BIOMORPH_EXTENDED_IS_DOUBLE)
using Extended = double;
#elif defined(BIOMORPH_X87_IN_SOFTWARE)
using Extended = X87Extended;
#else
using Extended = long double;
#endif

// The format of the formulas built on the elementary functions (sin, cos, sinh, cosh,
// pow): Extended, unless a build takes double for them (BIOMORPH_FUNCTIONS_IN_DOUBLE,
// the web page): a software long double's functions round otherwise than the x87's,
// whose own are not those of any other machine, and double is many times faster.
#ifdef BIOMORPH_FUNCTIONS_IN_DOUBLE
using FunctionExtended = double;
#else
using FunctionExtended = Extended;
#endif

// An 80-bit extended number computed on a long double of 113 bits: each result rounded
// to 64 significant bits, to nearest with ties to even, as the x87 rounds it (the
// exponent range is the same). Only what the programs' expressions use.
class X87Extended {
 public:
  X87Extended() = default;
  X87Extended(double value) : m_value(value) {}  // exact, as the x87 loads a double
  explicit operator double() const { return static_cast<double>(m_value); }
  explicit operator float() const { return static_cast<float>(m_value); }

  friend X87Extended operator+(X87Extended a, X87Extended b) { return rounded(a.m_value + b.m_value); }
  friend X87Extended operator-(X87Extended a, X87Extended b) { return rounded(a.m_value - b.m_value); }
  friend X87Extended operator*(X87Extended a, X87Extended b) { return rounded(a.m_value * b.m_value); }
  friend X87Extended operator/(X87Extended a, X87Extended b) { return rounded(a.m_value / b.m_value); }
  friend X87Extended sqrt(X87Extended a) { return rounded(std::sqrt(a.m_value)); }
  // The elementary functions, rounded alike; the x87's own round otherwise now and then.
  friend X87Extended sin(X87Extended a) { return rounded(std::sin(a.m_value)); }
  friend X87Extended cos(X87Extended a) { return rounded(std::cos(a.m_value)); }
  friend X87Extended sinh(X87Extended a) { return rounded(std::sinh(a.m_value)); }
  friend X87Extended cosh(X87Extended a) { return rounded(std::cosh(a.m_value)); }
  friend X87Extended pow(X87Extended a, X87Extended b) { return rounded(std::pow(a.m_value, b.m_value)); }
  friend bool operator==(X87Extended a, X87Extended b) { return a.m_value == b.m_value; }
  friend auto operator<=>(X87Extended a, X87Extended b) { return a.m_value <=> b.m_value; }

 private:
  static X87Extended rounded(long double value);
  long double m_value = 0;
};

// The number at the start of `text`: white space skipped, an optional sign, digits
// with an optional decimal point, an optional exponent. Only that decimal prefix is
// converted (no hexadecimal, no "inf" or "nan"); a text that does not begin with a
// number gives 0, and a number beyond the double range gives an infinity with its sign.
double atof(const char* text);

// White space skipped, an optional sign, decimal digits up to the first other character,
// as a signed 32-bit integer that wraps past its range; 0 when there is no digit.
std::int32_t atol(const char* text);

// The square root of a^2 + b^2, the squares, the sum and the root all in extended
// format (or in the format E).
template <class E = Extended>
inline E hypot(double a, double b) {
  using std::sqrt;
  return sqrt(static_cast<E>(a) * a + static_cast<E>(b) * b);
}
inline double fabs(double a) { return std::fabs(a); }
template <class E = FunctionExtended>
inline E sin(double a) {
  using std::sin;
  return sin(static_cast<E>(a));
}
template <class E = FunctionExtended>
inline E cos(double a) {
  using std::cos;
  return cos(static_cast<E>(a));
}
template <class E = FunctionExtended>
inline E sinh(double a) {
  using std::sinh;
  return sinh(static_cast<E>(a));
}
template <class E = FunctionExtended>
inline E cosh(double a) {
  using std::cosh;
  return cosh(static_cast<E>(a));
}
template <class E = FunctionExtended>
inline E pow(double x, double y) {
  using std::pow;
  return pow(static_cast<E>(x), static_cast<E>(y));
}

}  // namespace pc
