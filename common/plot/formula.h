// How a formula or colouring method is described, once, for every arithmetic that runs
// it. A description is a type with
//   static constexpr complex constant;                   // the C of z <- f(z) + C
//   template <class A, class Z> static Z step(A& a, const Z& z, const Z& c);
//                                                         // one pass: f(z) + c in a's operations
//   template <class Real> static int colour(Real x, Real y, int i);
//                                                         // the colour from the last value and step counter
// and a program lists its descriptions in menu order in a MethodList. The step is
// written over an arithmetic: the programs' own (ExactArithmetic: each operation in the
// 80-bit format, rounded to double when stored), --render's vectors of doubles, or
// OperationCount, which computes nothing and counts what a pass does, for the PC's pace.
#pragma once

#include <cmath>
#include <type_traits>
#include <utility>

#include "complex/complex.h"
#include "pc/console.h"
#include "plot/picture.h"

namespace plot {

// Every iteration: at most this many passes; a modulus above kEscapeModulus is an escape.
inline constexpr int kPasses = 11;
inline constexpr double kEscapeModulus = 10.0;

// The colour rule of biomorph's formulas and radiolar's first method: 3 once both
// parts have reached 10 in magnitude, else 0.
template <class Real>
int colour_by_both_parts(Real x, Real y) {
  using std::fabs;
  return (fabs(x) < 10.0 || fabs(y) < 10.0) ? 0 : 3;
}

// The programs' arithmetic, through the operations of complex.h, every one in the
// format E.
template <class E = pc::Extended>
struct ExactArithmeticIn {
  using Z = complex;
  Z constant(const complex& c) const { return c; }
  Z add(const Z& a, const Z& b) const {
    Z sum;
    add_complex_numbers<E>(&a, &b, &sum);
    return sum;
  }
  Z multiply(const Z& a, const Z& b) const {
    Z product;
    multiply_complex_numbers<E>(&a, &b, &product);
    return product;
  }
  Z sin(const Z& z) const {
    Z out;
    sin_complex_numbers<E>(&z, &out);
    return out;
  }
  Z sinh(const Z& z) const {
    Z out;
    sinh_complex_numbers<E>(&z, &out);
    return out;
  }
  Z e_to_z(const Z& z) const {
    Z out;
    ez_complex_numbers<E>(&z, &out);
    return out;
  }
};
using ExactArithmetic = ExactArithmeticIn<>;

// An arithmetic that computes nothing and counts the operations of what it is given.
struct OperationCount {
  struct Z {};
  Operations counted;
  Z constant(const complex&) { return {}; }
  Z add(Z, Z) { return ++counted.sums, Z{}; }
  Z multiply(Z, Z) { return ++counted.products, Z{}; }
  Z sin(Z) { return ++counted.sines, Z{}; }
  Z sinh(Z) { return ++counted.sines, Z{}; }
  Z e_to_z(Z) { return ++counted.exponentials, Z{}; }
};

// What one pass of a description's iteration computes.
template <class Method>
Operations operations_of_a_pass() {
  OperationCount count;
  Method::step(count, OperationCount::Z{}, count.constant(Method::constant));
  return count.counted;
}

// Iterates `z` in place by the description, at most kPasses passes, each after a key
// test when kTestKeys. Returns the step counter: the pass of the escape (1 to 11), 12
// when z never escaped, or the pass that a waiting key prevented.
template <class Method, bool kTestKeys, class E>
int iterate_in(complex& z) {
  ExactArithmeticIn<E> arithmetic;
  const complex c = Method::constant;
  int i = 1;
  while (i <= kPasses) {
    if (kTestKeys && pc::kbhit()) break;
    z = Method::step(arithmetic, z, c);
    if (pc::hypot<E>(z.x, z.y) > kEscapeModulus) break;
    i = i + 1;
  }
  return i;
}

// The iteration is in the extended format, or, for a description whose pass uses the
// elementary functions, in the format the build takes for those (pc::FunctionExtended).
template <class Method, bool kTestKeys = true>
int iterate(complex& z) {
  if constexpr (std::is_same_v<pc::Extended, pc::FunctionExtended>) {
    return iterate_in<Method, kTestKeys, pc::Extended>(z);
  } else {
    const Operations pass = operations_of_a_pass<Method>();
    if (pass.sines + pass.exponentials > 0) return iterate_in<Method, kTestKeys, pc::FunctionExtended>(z);
    return iterate_in<Method, kTestKeys, pc::Extended>(z);
  }
}

// The colour of the point whose start value is `z`, by the description.
template <class Method, bool kTestKeys = true>
int colour_of(complex z) {
  const int i = iterate<Method, kTestKeys>(z);
  return Method::colour(z.x, z.y, i);
}

// A program's descriptions, in the order of its menu (choice 1 first).
template <class... Methods>
struct MethodList {
  static constexpr int count = sizeof...(Methods);
};

// Calls `f.template operator()<M>()` with M the description of menu choice `choice`;
// any other choice takes the last, as the programs' switches did.
template <class First, class... Rest, class F>
decltype(auto) with_method(MethodList<First, Rest...>, int choice, F&& f) {
  if constexpr (sizeof...(Rest) == 0) {
    return f.template operator()<First>();
  } else {
    if (choice == 1) return f.template operator()<First>();
    return with_method(MethodList<Rest...>{}, choice - 1, std::forward<F>(f));
  }
}

}  // namespace plot
