#include "pc/numbers.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace pc {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double atof(const char* text) {
  const char* p = text;
  while (is_space(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  while (is_digit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (is_digit(*p)) ++p, ++digits;
  }
  if (digits == 0) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* exponent = p + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (is_digit(*exponent)) {
      while (is_digit(*exponent)) ++exponent;
      p = exponent;
    }
  }
  // strtod rounds correctly; handing it only the accepted prefix keeps it from
  // reading forms (hexadecimal, inf, nan) that are not numbers here.
  const std::string number(start, p);
  return std::strtod(number.c_str(), nullptr);
}

std::int32_t atol(const char* text) {
  const char* p = text;
  while (is_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  std::uint32_t value = 0;
  while (is_digit(*p)) value = value * 10u + static_cast<std::uint32_t>(*p++ - '0');
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

X87Extended X87Extended::rounded(long double value) {
  X87Extended result;
  if constexpr (std::numeric_limits<long double>::digits == 113 && sizeof(long double) == 16) {
    // IEEE binary128: sign, 15 exponent bits, 112 fraction bits. The 80-bit format keeps
    // 63 fraction bits, so 49 go, rounded to nearest, ties to even; a carry out of the
    // fraction steps the exponent up, as rounding does. Infinities, NaNs, zeros and
    // numbers too small for a normal 80-bit number are kept as they are.
    __extension__ typedef unsigned __int128 Bits;  // a GNU extension, which both compilers have
    constexpr int kDropped = 112 - 63;
    constexpr Bits kExponent = Bits{0x7FFF} << 112;
    constexpr Bits kDroppedMask = (Bits{1} << kDropped) - 1;
    constexpr Bits kHalf = Bits{1} << (kDropped - 1);
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    const Bits exponent = bits & kExponent;
    if (exponent != kExponent && exponent != 0) {
      const Bits dropped = bits & kDroppedMask;
      bits &= ~kDroppedMask;
      if (dropped > kHalf || (dropped == kHalf && (bits & (Bits{1} << kDropped)) != 0)) bits += Bits{1} << kDropped;
      std::memcpy(&value, &bits, sizeof value);
    }
  }
  result.m_value = value;
  return result;
}

}  // namespace pc
