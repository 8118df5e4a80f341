/*
 * Checks complex arithmetic and elementary functions that take their operands by pointer and write
 * the result through a last pointer. Exact comparisons pin down how results are rounded, while
 * tolerances are kept for values whose expectation is itself rounded.
 */
#include "complex/complex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Complex, ArithmeticOperations) {
  const complex a{1, 2}, b{3, 4};
  complex c{};
  add_complex_numbers(&a, &b, &c);
  EXPECT_EQ(c.x, 4);
  EXPECT_EQ(c.y, 6);
  subtract_complex_numbers(&a, &b, &c);
  EXPECT_EQ(c.x, -2);
  EXPECT_EQ(c.y, -2);
  multiply_complex_numbers(&a, &b, &c);
  EXPECT_EQ(c.x, -5);
  EXPECT_EQ(c.y, 10);
  // (1+2i)/(3+4i) is (1+2i)(3-4i)/25 = (11+2i)/25, hence 0.44 and 0.08.
  divide_complex_numbers(&a, &b, &c);
  EXPECT_NEAR(c.x, 0.44, 1e-15);
  EXPECT_NEAR(c.y, 0.08, 1e-15);
}

TEST(Complex, SquaringOneRecord) {
  const complex z{1.5, -0.25};
  complex c{};
  multiply_complex_numbers(&z, &z, &c);
  EXPECT_EQ(c.x, 1.5 * 1.5 - 0.25 * 0.25);
  EXPECT_EQ(c.y, 2 * 1.5 * -0.25);
}

TEST(Complex, EachPartRoundedOnceFromExtendedPrecision) {
  // x = a.x*b.x - a.y*b.y with products that differ only beyond double precision:
  // (1 + 2^-30)^2 - (1 + 2^-29) is 2^-60 in the extended format, 0 in doubles.
  const double big = 1.0 + 0x1p-30;
  // The square of big is 1 + 2^-29 + 2^-60, which needs 61 significant bits: more than the 53 of a
  // double, within the 64 of the extended format.
  const complex p{big, 1.0}, q{big, 1.0 + 0x1p-29};
  complex c{};
  multiply_complex_numbers(&p, &q, &c);
  EXPECT_EQ(c.x, 0x1p-60);
}

TEST(Complex, ResultMayBeAnOperandForAddAndSubtract) {
  complex a{1, 2};
  const complex b{10, 20};
  add_complex_numbers(&a, &b, &a);
  EXPECT_EQ(a.x, 11);
  EXPECT_EQ(a.y, 22);
  complex d{5, 5};
  // Here the result overwrites the second operand, whereas the addition above overwrites the
  // first.
  subtract_complex_numbers(&b, &d, &d);
  EXPECT_EQ(d.x, 5);
  EXPECT_EQ(d.y, 15);
}

TEST(Complex, ElementaryFunctions) {
  complex out{};
  const complex zero{0, 0}, one{1, 0};
  ez_complex_numbers(&zero, &out);
  EXPECT_EQ(out.x, 1);
  EXPECT_EQ(out.y, 0);
  ez_complex_numbers(&one, &out);
  EXPECT_EQ(out.x, 2.7182818284);  // the ten-decimal base, not e itself
  EXPECT_NE(out.x, 2.718281828459045);
  const complex imaginary{0, 0.7};
  // sinh(iy) is i sin(y), so the real part is exactly 0. The expected sine is taken in long double
  // and rounded once.
  sinh_complex_numbers(&imaginary, &out);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, static_cast<double>(std::sin(0.7L)));
  const complex real{0.7, 0};
  sin_complex_numbers(&real, &out);
  EXPECT_EQ(out.x, static_cast<double>(std::sin(0.7L)));
  EXPECT_EQ(out.y, 0);
  const complex w{0.3, -1.2};
  sin_complex_numbers(&w, &out);
  // sin(x+iy) is sin(x)cosh(y) + i cos(x)sinh(y).
  EXPECT_NEAR(out.x, std::sin(0.3) * std::cosh(-1.2), 1e-15);
  EXPECT_NEAR(out.y, std::cos(0.3) * std::sinh(-1.2), 1e-15);
}

}  // namespace
