/*
 * Checks the text-to-number conversions and a few extended-precision functions. Tables pin down
 * which leading part of a text counts as a number and that the rest is ignored, with 0 where no
 * number begins. Further cases cover rounding, overflow and wrapping.
 */
#include "pc/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Atof, DecimalGrammar) {
  struct Case {
    const char* text;
    double expected;
  };
  // An exponent counts only if digits follow it, so "2e+" is 2 while "3.5e+1x" is 35. A space
  // after the sign ends the number before it starts.
  const Case cases[] = {
      {"", 0},           {"abc", 0},         {"+", 0},           {"-", 0},          {".", 0},
      {"  2.5xyz", 2.5}, {"-3", -3},         {"+4.", 4},         {".5", 0.5},       {"\t 7", 7},
      {"1e3", 1000},     {"1E-2", 0.01},     {"2e", 2},          {"2e+", 2},        {"3.5e+1x", 35},
      {"0x10", 0},       {"inf", 0},         {"-infinity", 0},   {"nan", 0},        {"NAN", 0},
      {"-NAN", 0},       {"20.9", 20.9},     {"- 5", 0},         {"1,5", 1},        {"007", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pc::atof(c.text), c.expected);
  }
}

// Floats near 40 are 2^-18 apart, about 0.0000038, so 40.000001 lies nearer to 40 than to its
// neighbour.
TEST(Atof, RoundsLikeTheDecimalValueAndOverflowsToInfinity) {
  // The reply 40.000001 stored as a float must become exactly 40.
  EXPECT_EQ(static_cast<float>(pc::atof("40.000001")), 40.0f);
  EXPECT_EQ(pc::atof("0.1"), 0.1);
  EXPECT_EQ(pc::atof("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(pc::atof("-1e400"), -std::numeric_limits<double>::infinity());
  // 1e39 is finite as a double but above the largest float, about 3.4e38, so infinity appears only
  // in the cast.
  EXPECT_EQ(static_cast<float>(pc::atof("1e39")), std::numeric_limits<float>::infinity());
}

TEST(Atol, DecimalDigitsWrappingAt32Bits) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  // Results are taken modulo 2^32: 4294967297 is 2^32 + 1 and gives 1, as does -4294967295, while
  // 2147483648 becomes the smallest 32-bit value.
  const Case cases[] = {
      {"12abc", 12},      {" -3", -3},          {"65537", 65537},     {"", 0},           {"x1", 0},
      {"+7", 7},          {"2.9", 2},           {"2x", 2},            {"   3", 3},       {"0x10", 0},
      {"2147483647", 2147483647}, {"2147483648", -2147483647 - 1}, {"4294967297", 1}, {"-4294967295", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pc::atol(c.text), c.expected);
  }
}

TEST(NumericLibrary, HypotAndPowInExtendedPrecision) {
  EXPECT_EQ(pc::hypot(6, 8), 10.0L);
  // The squares of 1e200 overflow a double but not the extended format.
  EXPECT_TRUE(std::isfinite(pc::hypot(1e200, 1e200)));
  EXPECT_EQ(pc::pow(2.7182818284, 0), 1.0L);
  EXPECT_EQ(pc::pow(2.7182818284, 1), static_cast<long double>(2.7182818284));
  EXPECT_EQ(pc::fabs(-0.0), 0.0);
}

}  // namespace
