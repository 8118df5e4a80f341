// The complex number record and its operations, from which every step of both
// plotters' iterations is built. Each part of a result is one expression evaluated in
// the 80-bit extended format (long double) and rounded to double once, when stored.
// Operations write through the result address, which comes last. Each takes the
// format as E: the extended format, or for the elementary functions the format of the
// formulas built on them, unless the caller names another.
#pragma once

#include "pc/numbers.h"

struct complex {
  double x;  // real part
  double y;  // imaginary part
};

using Extended = pc::Extended;

template <class E = Extended>
inline void add_complex_numbers(const complex* a, const complex* b, complex* c) {
  c->x = static_cast<double>(static_cast<E>(a->x) + b->x);
  c->y = static_cast<double>(static_cast<E>(a->y) + b->y);
}

template <class E = Extended>
inline void subtract_complex_numbers(const complex* a, const complex* b, complex* c) {
  c->x = static_cast<double>(static_cast<E>(a->x) - b->x);
  c->y = static_cast<double>(static_cast<E>(a->y) - b->y);
}

// The result must not be one of the operands: the imaginary part reads them after
// the real part has been stored.
template <class E = Extended>
inline void multiply_complex_numbers(const complex* a, const complex* b, complex* c) {
  c->x = static_cast<double>(static_cast<E>(a->x) * b->x - static_cast<E>(a->y) * b->y);
  c->y = static_cast<double>(static_cast<E>(b->x) * a->y + static_cast<E>(b->y) * a->x);
}

// The squared modulus of the divisor is rounded to double before both quotients use it.
template <class E = Extended>
inline void divide_complex_numbers(const complex* a, const complex* b, complex* c) {
  const double temp = static_cast<double>(static_cast<E>(b->x) * b->x + static_cast<E>(b->y) * b->y);
  c->x = static_cast<double>((static_cast<E>(a->x) * b->x + static_cast<E>(a->y) * b->y) / temp);
  c->y = static_cast<double>((static_cast<E>(a->y) * b->x - static_cast<E>(a->x) * b->y) / temp);
}

template <class E = pc::FunctionExtended>
inline void sinh_complex_numbers(const complex* in, complex* out) {
  out->x = static_cast<double>(pc::sinh<E>(in->x) * pc::cos<E>(in->y));
  out->y = static_cast<double>(pc::cosh<E>(in->x) * pc::sin<E>(in->y));
}

template <class E = pc::FunctionExtended>
inline void sin_complex_numbers(const complex* in, complex* out) {
  out->x = static_cast<double>(pc::sin<E>(in->x) * pc::cosh<E>(in->y));
  out->y = static_cast<double>(pc::cos<E>(in->x) * pc::sinh<E>(in->y));
}

// e^z as a power of the ten-decimal base 2.7182818284, not of the full constant e.
// Both parts use the same power, kept in the extended format; it is formed once
// because it is by far the dearest step of formula 5.
template <class E = pc::FunctionExtended>
inline void ez_complex_numbers(const complex* in, complex* out) {
  const double e = 2.7182818284;
  const E power = pc::pow<E>(e, in->x);
  out->x = static_cast<double>(power * pc::cos<E>(in->y));
  out->y = static_cast<double>(power * pc::sin<E>(in->y));
}
