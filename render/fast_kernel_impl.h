// The body of a program's fast row function, included by the program once for each
// instruction set with the compiler's flags for it (render_fast_row_functions in
// render/CMakeLists.txt); Highway's static target is then that instruction set, and
// SLEEF's functions of the same width give sin and cos (together, to 3.5 ulp), exp and
// e^x - 1 (to 1 ulp). Against SLEEF's 1-ulp sin, cos, sinh and cosh they changed no pixel
// of 54 million (189 regions of formulas 2, 3 and 5), so the fast arithmetic still
// differs from the exact one as doc/render.md says.
// The program defines each version with RENDER_FAST_ROW_FUNCTIONS over its list of
// descriptions, in its own namespace; the baseline build also defines fast_colours() there, which
// gives every version (render::FastRowFunctions fast_colours();).
#include <hwy/highway.h>
#include <sleef.h>

#include <cmath>
#include <cstdint>

#include "plot/formula.h"
#include "render/fast_kernel.h"

namespace render {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;

constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);

// Lane by lane through SLEEF's scalar functions, where no vector version fits.
template <class F>
V per_lane(D d, V v, F f) {
  HWY_ALIGN double lanes[kMaxLanes];
  hn::Store(v, d, lanes);
  for (std::size_t i = 0; i < hn::Lanes(d); ++i) lanes[i] = f(lanes[i]);
  return hn::Load(d, lanes);
}

// SLEEF's function `name` of accuracy `ulps` on whole vectors of this target. Its AVX-512
// functions are its AVX2 ones on twice the lanes: the same operations (fused
// multiply-adds in both), so the same bits in every lane.
#if HWY_TARGET == HWY_AVX3
#define RENDER_SLEEF_VECTOR(name, ulps) Sleef_##name##d8_##ulps##avx512f
#elif HWY_TARGET == HWY_AVX2
#define RENDER_SLEEF_VECTOR(name, ulps) Sleef_##name##d4_##ulps##avx2
#endif

#ifdef RENDER_SLEEF_VECTOR
inline void sin_cos(D, V v, V& s, V& c) {
  const auto r = RENDER_SLEEF_VECTOR(sincos, u35)(v.raw);
  s = V{r.x};
  c = V{r.y};
}
inline V expm1_of(D, V v) { return V{RENDER_SLEEF_VECTOR(expm1, u10)(v.raw)}; }
inline V exp_of(D, V v) { return V{RENDER_SLEEF_VECTOR(exp, u10)(v.raw)}; }
#undef RENDER_SLEEF_VECTOR
#else
inline void sin_cos(D d, V v, V& s, V& c) {
  HWY_ALIGN double sines[kMaxLanes];
  HWY_ALIGN double cosines[kMaxLanes];
  hn::Store(v, d, sines);
  for (std::size_t i = 0; i < hn::Lanes(d); ++i) {
    const Sleef_double2 r = Sleef_sincos_u35(sines[i]);
    sines[i] = r.x;
    cosines[i] = r.y;
  }
  s = hn::Load(d, sines);
  c = hn::Load(d, cosines);
}
inline V expm1_of(D d, V v) { return per_lane(d, v, [](double a) { return Sleef_expm1_u10(a); }); }
inline V exp_of(D d, V v) { return per_lane(d, v, [](double a) { return Sleef_exp_u10(a); }); }
#endif

// sinh v and cosh v from one exponential, e^v - 1, which keeps sinh accurate for
// small v: with u = e^v - 1, sinh v = (u + u / (u + 1)) / 2, cosh v = ((u + 1) + 1 / (u + 1)) / 2.
// (Lanes that have escaped may overflow here; their values are not used.)
inline void sinh_cosh(D d, V v, V& sinh_v, V& cosh_v) {
  const V half = hn::Set(d, 0.5);
  const V u = expm1_of(d, v);
  const V e = hn::Add(u, hn::Set(d, 1.0));
  const V inverse = hn::Div(hn::Set(d, 1.0), e);
  sinh_v = hn::Mul(half, hn::Add(u, hn::Mul(u, inverse)));
  cosh_v = hn::Mul(half, hn::Add(e, inverse));
}

struct Z {
  V x, y;
};

// The descriptions' operations on vectors of doubles.
struct VectorArithmetic {
  using Z = HWY_NAMESPACE::Z;
  D d;
  V log_base = hn::Set(d, std::log(2.7182818284));

  Z constant(const complex& c) const { return {hn::Set(d, c.x), hn::Set(d, c.y)}; }
  Z multiply(const Z& a, const Z& b) const {
    return {hn::Sub(hn::Mul(a.x, b.x), hn::Mul(a.y, b.y)), hn::Add(hn::Mul(b.x, a.y), hn::Mul(b.y, a.x))};
  }
  Z add(const Z& a, const Z& b) const { return {hn::Add(a.x, b.x), hn::Add(a.y, b.y)}; }
  // sin(x + iy) = sin x cosh y + i cos x sinh y
  Z sin(const Z& z) const {
    V s, c, sh, ch;
    sin_cos(d, z.x, s, c);
    sinh_cosh(d, z.y, sh, ch);
    return {hn::Mul(s, ch), hn::Mul(c, sh)};
  }
  // sinh(x + iy) = sinh x cos y + i cosh x sin y
  Z sinh(const Z& z) const {
    V s, c, sh, ch;
    sin_cos(d, z.y, s, c);
    sinh_cosh(d, z.x, sh, ch);
    return {hn::Mul(sh, c), hn::Mul(ch, s)};
  }
  // The programs' e^z is a power of the ten-decimal base 2.7182818284.
  Z e_to_z(const Z& z) const {
    V s, c;
    sin_cos(d, z.y, s, c);
    const V power = exp_of(d, hn::Mul(z.x, log_base));
    return {hn::Mul(power, c), hn::Mul(power, s)};
  }
};

// Iterates one vector of start values by the description: at most kPasses steps; a
// lane whose modulus passes kEscapeModulus keeps the value of its escape and the
// number of that step (12 when it never escapes), and the vector is done as soon as
// every lane has escaped.
template <class Method>
void iterate_vector(VectorArithmetic& a, const double* xs, double y, const Z& c, std::uint8_t* colours,
                    std::size_t count) {
  const D d = a.d;
  Z z{hn::LoadU(d, xs), hn::Set(d, y)};
  V steps = hn::Set(d, static_cast<double>(plot::kPasses + 1));
  auto active = hn::Eq(steps, steps);
  const V escape = hn::Set(d, plot::kEscapeModulus * plot::kEscapeModulus);
  for (int i = 1; i <= plot::kPasses; ++i) {
    const Z next = Method::step(a, z, c);
    z.x = hn::IfThenElse(active, next.x, z.x);
    z.y = hn::IfThenElse(active, next.y, z.y);
    const auto escaped = hn::And(active, hn::Gt(hn::Add(hn::Mul(z.x, z.x), hn::Mul(z.y, z.y)), escape));
    steps = hn::IfThenElse(escaped, hn::Set(d, static_cast<double>(i)), steps);
    active = hn::AndNot(escaped, active);
    if (hn::AllFalse(d, active)) break;
  }
  HWY_ALIGN double last_x[kMaxLanes];
  HWY_ALIGN double last_y[kMaxLanes];
  HWY_ALIGN double last_i[kMaxLanes];
  hn::Store(z.x, d, last_x);
  hn::Store(z.y, d, last_y);
  hn::Store(steps, d, last_i);
  for (std::size_t k = 0; k < count; ++k) {
    colours[k] = static_cast<std::uint8_t>(Method::colour(last_x[k], last_y[k], static_cast<int>(last_i[k])) & 3);
  }
}

template <class Method>
void colour_row_by(const FastRow& row, std::uint8_t* colours) {
  VectorArithmetic a;
  const std::size_t lanes = hn::Lanes(a.d);
  const Z c = a.constant(Method::constant);
  const std::size_t count = static_cast<std::size_t>(row.count);
  std::size_t k = 0;
  for (; k + lanes <= count; k += lanes) iterate_vector<Method>(a, row.xs + k, row.y, c, colours + k, lanes);
  if (k < count) {
    // The last few samples: padded with the last one so that a whole vector is read.
    HWY_ALIGN double tail[kMaxLanes];
    for (std::size_t j = 0; j < lanes; ++j) tail[j] = row.xs[k + j < count ? k + j : count - 1];
    iterate_vector<Method>(a, tail, row.y, c, colours + k, count - k);
  }
}

// The colours of a row by the description of `row.method` in the program's list.
template <class List>
void colour_row(const FastRow& row, std::uint8_t* colours) {
  plot::with_method(List{}, row.method, [&]<class Method>() { colour_row_by<Method>(row, colours); });
}

}  // namespace

}  // namespace HWY_NAMESPACE
}  // namespace render

// The version FAST_ROW_ENTRY of the row function over `List`, and with the baseline
// version the program's fast_colours().
#define RENDER_FAST_ROW_FUNCTIONS(List)                                           \
  void FAST_ROW_ENTRY(const ::render::FastRow& row, std::uint8_t* colours) {     \
    ::render::HWY_NAMESPACE::colour_row<List>(row, colours);                       \
  }                                                                                \
  RENDER_FAST_ROW_LIST

#if !defined(FAST_ROW_BASELINE)
#define RENDER_FAST_ROW_LIST
#elif defined(__x86_64__) || defined(__i386__)
#define RENDER_FAST_ROW_LIST                                                       \
  void fast_colours_avx2(const ::render::FastRow& row, std::uint8_t* colours);     \
  void fast_colours_avx512(const ::render::FastRow& row, std::uint8_t* colours);   \
  ::render::FastRowFunctions fast_colours() {                                      \
    return {fast_colours_baseline, fast_colours_avx2, fast_colours_avx512};        \
  }
#else
#define RENDER_FAST_ROW_LIST \
  ::render::FastRowFunctions fast_colours() { return {fast_colours_baseline, nullptr, nullptr}; }
#endif
