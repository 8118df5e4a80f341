// The complex number record and its operations, from which every step of both
// plotters' iterations is built. Each part of a result is one expression evaluated in
// the 80-bit extended format (long double) and rounded to double once, when stored.
// Operations write through the result address, which comes last.
#pragma once

#include "pc/numbers.h"

struct complex {
  double x;  // real part
  double y;  // imaginary part
};

using Extended = pc::Extended;

inline void add_complex_numbers(const complex* a, const complex* b, complex* c) {
  c->x = static_cast<double>(static_cast<Extended>(a->x) + b->x);
  c->y = static_cast<double>(static_cast<Extended>(a->y) + b->y);
}

inline void subtract_complex_numbers(const complex* a, const complex* b, complex* c) {
  c->x = static_cast<double>(static_cast<Extended>(a->x) - b->x);
  c->y = static_cast<double>(static_cast<Extended>(a->y) - b->y);
}

// The result must not be one of the operands: the imaginary part reads them after
// the real part has been stored.
inline void multiply_complex_numbers(const complex* a, const complex* b, complex* c) {
  c->x = static_cast<double>(static_cast<Extended>(a->x) * b->x - static_cast<Extended>(a->y) * b->y);
  c->y = static_cast<double>(static_cast<Extended>(b->x) * a->y + static_cast<Extended>(b->y) * a->x);
}

// The squared modulus of the divisor is rounded to double before both quotients use it.
inline void divide_complex_numbers(const complex* a, const complex* b, complex* c) {
  const double temp = static_cast<double>(static_cast<Extended>(b->x) * b->x + static_cast<Extended>(b->y) * b->y);
  c->x = static_cast<double>((static_cast<Extended>(a->x) * b->x + static_cast<Extended>(a->y) * b->y) / temp);
  c->y = static_cast<double>((static_cast<Extended>(a->y) * b->x - static_cast<Extended>(a->x) * b->y) / temp);
}

inline void sinh_complex_numbers(const complex* in, complex* out) {
  out->x = static_cast<double>(pc::sinh(in->x) * pc::cos(in->y));
  out->y = static_cast<double>(pc::cosh(in->x) * pc::sin(in->y));
}

inline void sin_complex_numbers(const complex* in, complex* out) {
  out->x = static_cast<double>(pc::sin(in->x) * pc::cosh(in->y));
  out->y = static_cast<double>(pc::cos(in->x) * pc::sinh(in->y));
}

// e^z as a power of the ten-decimal base 2.7182818284, not of the full constant e.
// Both parts use the same power, kept in the extended format; it is formed once
// because it is by far the dearest step of formula 5.
inline void ez_complex_numbers(const complex* in, complex* out) {
  const double e = 2.7182818284;
  const Extended power = pc::pow(e, in->x);
  out->x = static_cast<double>(power * pc::cos(in->y));
  out->y = static_cast<double>(power * pc::sin(in->y));
}
