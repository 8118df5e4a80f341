#include "radiolar/plotter.h"

#include "plot/plot.h"
#include "plot/side_by_side.h"

namespace radiolar {
namespace {

const complex kConstant = {0.5, 0.0};

const char* const kMethodLines[3] = {
    "         escape of part",
    "         escape of whole",
    "         modulus",
};

template <int Method>
int scan_method(const complex& zo, float increment, const plot::PictureInfo& info) {
  return plot::scan(
      zo, increment,
      [](complex& z) {
        const int i = iterate(z);
        return colour(Method, z, i);
      },
      info);
}

}  // namespace

const char* method_name(int choice) { return kMethodLines[choice - 1] + 9; }

// One step z <- z^3 + C; z is written only by the last call.
inline void step(complex& z) {
  complex temp1_z, temp2_z;
  multiply_complex_numbers(&z, &z, &temp1_z);
  multiply_complex_numbers(&z, &temp1_z, &temp2_z);
  add_complex_numbers(&temp2_z, &kConstant, &z);
}

template <bool kTestKeys>
int iterate_with(complex& z) {
  int i = 1;
  while (i <= 11) {
    if (kTestKeys && pc::kbhit()) break;
    step(z);
    if (pc::hypot(z.x, z.y) > 10.0) break;
    i = i + 1;
  }
  return i;
}

int iterate(complex& z) { return iterate_with<true>(z); }

int colour_without_key_tests(int method, complex z) {
  const int i = iterate_with<false>(z);
  return colour(method, z, i);
}

// How many points of a row go side by side: measured on one thread
// (build/bench/render_benchmark_radiolar, exact), 2.1 to 2.3 times faster than one.
constexpr int kSideBySide = 4;

void colours_without_key_tests(int method, const double* xs, int count, double y, std::uint8_t* colours) {
  plot::colours_side_by_side<kSideBySide>(xs, count, y, colours, [](complex& z) { step(z); },
                                          [method](const complex& z, int i) { return colour(method, z, i); });
}

int colour(int method, const complex& z, int i) {
  switch (method) {
    case 1: return (pc::fabs(z.x) < 10.0 || pc::fabs(z.y) < 10.0) ? 0 : 3;
    case 2: return i == 10 ? 0 : 3 - i / 4;
    default: return i == 10 ? 0 : (i % 10) / 3 + 1;
  }
}

int generator(int* choice, complex* c_passed, float* side) {
  const float increment_per_count = plot::increment_per_count(*side);
  complex c = *c_passed;
  plot::write_graph_frame(c, *side);
  pc::printf("\n\n  color  Z <- Z^3 + C     by \n");
  pc::printf("%s", kMethodLines[*choice - 1]);
  const complex zo = c;

  const plot::PictureInfo info{"radiolar", method_name(*choice), zo.x, zo.y, *side};
  switch (*choice) {
    case 1: return scan_method<1>(zo, increment_per_count, info);
    case 2: return scan_method<2>(zo, increment_per_count, info);
    default: return scan_method<3>(zo, increment_per_count, info);
  }
}

}  // namespace radiolar
