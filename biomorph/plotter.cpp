#include "biomorph/plotter.h"

#include <cstring>

#include "plot/plot.h"
#include "plot/side_by_side.h"

namespace biomorph {
namespace {

struct Formula {
  complex constant;
  const char* caption;        // row 23
  const char* constant_line;  // row 24: the real and imaginary part of C
};

const Formula kFormulas[5] = {
    {{0.5, 0.0}, "             Z <- Z^3 + C", "\n            C =  %2.2f + %2.2fi"},
    {{0.0, -1.0}, "        Z <- SIN(Z) + Z^2 + C", "\n         C =  %2.2f + %2.2fi"},
    {{0.0, -1.0}, "        Z <- SINH(Z) + Z^2 + C", "\n         C =  %2.2f + %2.2fi"},
    {{0.5, -1.0}, "             Z <- Z^5 + C", "\n            C =  %2.2f + %2.2fi"},
    {{0.0, -1.0}, "        Z <- SIN(Z) + E^Z + C", "\n         C =  %2.2f + %2.2fi"},
};

// One step z <- f(z) + C of formula N; z is written only by the last call.
template <int N>
inline void step(complex& z, const complex& c) {
  complex temp1_z, temp2_z, temp3_z;
  if constexpr (N == 1) {
    multiply_complex_numbers(&z, &z, &temp1_z);
    multiply_complex_numbers(&z, &temp1_z, &temp2_z);
    add_complex_numbers(&temp2_z, &c, &z);
  } else if constexpr (N == 2) {
    multiply_complex_numbers(&z, &z, &temp1_z);
    sin_complex_numbers(&z, &temp2_z);
    add_complex_numbers(&temp1_z, &temp2_z, &temp3_z);
    add_complex_numbers(&temp3_z, &c, &z);
  } else if constexpr (N == 3) {
    multiply_complex_numbers(&z, &z, &temp1_z);
    sinh_complex_numbers(&z, &temp2_z);
    add_complex_numbers(&temp1_z, &temp2_z, &temp3_z);
    add_complex_numbers(&temp3_z, &c, &z);
  } else if constexpr (N == 4) {
    multiply_complex_numbers(&z, &z, &temp1_z);
    multiply_complex_numbers(&z, &temp1_z, &temp2_z);
    multiply_complex_numbers(&z, &temp2_z, &temp1_z);
    multiply_complex_numbers(&z, &temp1_z, &temp2_z);
    add_complex_numbers(&temp2_z, &c, &z);
  } else {
    ez_complex_numbers(&z, &temp1_z);
    sin_complex_numbers(&z, &temp2_z);
    add_complex_numbers(&temp1_z, &temp2_z, &temp3_z);
    add_complex_numbers(&temp3_z, &c, &z);
  }
}

// Colour 3 when both parts have reached 10 in magnitude, else 0.
int colour_of(const complex& z) { return (pc::fabs(z.x) < 10.0 || pc::fabs(z.y) < 10.0) ? 0 : 3; }

// At most 11 passes, each after a key test; an escape (modulus above 10) ends the
// iteration.
template <int N, bool kTestKeys = true>
int iterate_and_colour(complex& z, const complex& c) {
  for (int i = 1; i <= 11; ++i) {
    if (kTestKeys && pc::kbhit()) break;
    step<N>(z, c);
    if (pc::hypot(z.x, z.y) > 10.0) i = 12;
  }
  return colour_of(z);
}

template <int N>
int scan_formula(const complex& zo, float increment, const complex& c, const plot::PictureInfo& info) {
  return plot::scan(zo, increment, [&c](complex& z) { return iterate_and_colour<N>(z, c); }, info);
}

template <int N>
int colour_without_key_tests(complex z) {
  return iterate_and_colour<N, false>(z, kFormulas[N - 1].constant);
}

// How many points of a row go side by side, by formula: measured on one thread
// (build/bench/render_benchmark_biomorph, exact), 3 and 4 lanes make formulas 1 and 4
// 1.5 to 1.9 times faster than one; the others spend their time in the extended
// format's sin, cos, sinh, cosh and pow, and gain nothing.
constexpr int kSideBySide[5] = {4, 1, 1, 4, 1};

template <int N>
void colours_without_key_tests(const double* xs, int count, double y, std::uint8_t* colours) {
  const complex c = kFormulas[N - 1].constant;
  plot::colours_side_by_side<kSideBySide[N - 1]>(
      xs, count, y, colours, [&c](complex& z) { step<N>(z, c); }, [](const complex& z, int) { return colour_of(z); });
}

}  // namespace

void colours_without_key_tests(int formula, const double* xs, int count, double y, std::uint8_t* colours) {
  switch (formula) {
    case 1: return colours_without_key_tests<1>(xs, count, y, colours);
    case 2: return colours_without_key_tests<2>(xs, count, y, colours);
    case 3: return colours_without_key_tests<3>(xs, count, y, colours);
    case 4: return colours_without_key_tests<4>(xs, count, y, colours);
    default: return colours_without_key_tests<5>(xs, count, y, colours);
  }
}

int colour_without_key_tests(int formula, complex z) {
  switch (formula) {
    case 1: return colour_without_key_tests<1>(z);
    case 2: return colour_without_key_tests<2>(z);
    case 3: return colour_without_key_tests<3>(z);
    case 4: return colour_without_key_tests<4>(z);
    default: return colour_without_key_tests<5>(z);
  }
}

const char* formula_name(int choice) {
  const char* caption = kFormulas[choice - 1].caption;
  return caption + std::strspn(caption, " ");
}

int generator(int* choice, complex* c_passed, float* side) {
  const float increment_per_count = plot::increment_per_count(*side);
  complex c = *c_passed;
  plot::write_graph_frame(c, *side);
  const complex zo = c;
  pc::printf("\n\n");
  const Formula& formula = kFormulas[*choice - 1];
  c = formula.constant;
  pc::printf("%s", formula.caption);
  pc::printf(formula.constant_line, c.x, c.y);

  const plot::PictureInfo info{"biomorph", formula_name(*choice), zo.x, zo.y, *side};
  switch (*choice) {
    case 1: return scan_formula<1>(zo, increment_per_count, c, info);
    case 2: return scan_formula<2>(zo, increment_per_count, c, info);
    case 3: return scan_formula<3>(zo, increment_per_count, c, info);
    case 4: return scan_formula<4>(zo, increment_per_count, c, info);
    default: return scan_formula<5>(zo, increment_per_count, c, info);
  }
}

}  // namespace biomorph
