// The body of the fast row function, included once for each instruction set with the
// compiler's flags for it; Highway's static target is then that instruction set, and
// SLEEF's functions of the same width give sin and cos (together), exp and e^x - 1.
// FAST_ROW_ENTRY names the function it defines.
#include <hwy/highway.h>
#include <sleef.h>

#include <cmath>
#include <cstdint>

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

#if HWY_TARGET == HWY_AVX2
inline void sin_cos(D, V v, V& s, V& c) {
  const Sleef___m256d_2 r = Sleef_sincosd4_u10avx2(v.raw);
  s = V{r.x};
  c = V{r.y};
}
inline V expm1_of(D, V v) { return V{Sleef_expm1d4_u10avx2(v.raw)}; }
inline V exp_of(D, V v) { return V{Sleef_expd4_u10avx2(v.raw)}; }
#else
inline void sin_cos(D d, V v, V& s, V& c) {
  HWY_ALIGN double sines[kMaxLanes];
  HWY_ALIGN double cosines[kMaxLanes];
  hn::Store(v, d, sines);
  for (std::size_t i = 0; i < hn::Lanes(d); ++i) {
    const Sleef_double2 r = Sleef_sincos_u10(sines[i]);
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

inline Z multiply(const Z& a, const Z& b) {
  return {hn::Sub(hn::Mul(a.x, b.x), hn::Mul(a.y, b.y)), hn::Add(hn::Mul(b.x, a.y), hn::Mul(b.y, a.x))};
}
inline Z add(const Z& a, const Z& b) { return {hn::Add(a.x, b.x), hn::Add(a.y, b.y)}; }

// sin(x + iy) = sin x cosh y + i cos x sinh y
inline Z sin_z(D d, const Z& z) {
  V s, c, sh, ch;
  sin_cos(d, z.x, s, c);
  sinh_cosh(d, z.y, sh, ch);
  return {hn::Mul(s, ch), hn::Mul(c, sh)};
}
// sinh(x + iy) = sinh x cos y + i cosh x sin y
inline Z sinh_z(D d, const Z& z) {
  V s, c, sh, ch;
  sin_cos(d, z.y, s, c);
  sinh_cosh(d, z.x, sh, ch);
  return {hn::Mul(sh, c), hn::Mul(ch, s)};
}
// The programs' e^z is a power of the ten-decimal base 2.7182818284.
inline Z e_to_z(D d, const Z& z, V log_base) {
  V s, c;
  sin_cos(d, z.y, s, c);
  const V power = exp_of(d, hn::Mul(z.x, log_base));
  return {hn::Mul(power, c), hn::Mul(power, s)};
}

// One step z <- f(z) + C of a biomorph formula, or of the radiolarian (family 1).
inline Z step(D d, int family, int formula, const Z& z, const Z& c, V log_base) {
  if (family == 1 || formula == 1) return add(multiply(z, multiply(z, z)), c);
  switch (formula) {
    case 2: return add(add(multiply(z, z), sin_z(d, z)), c);
    case 3: return add(add(multiply(z, z), sinh_z(d, z)), c);
    case 4: return add(multiply(z, multiply(z, multiply(z, multiply(z, z)))), c);
    default: return add(add(e_to_z(d, z, log_base), sin_z(d, z)), c);
  }
}

Z constant_of(D d, int family, int formula) {
  if (family == 1 || formula == 1) return {hn::Set(d, 0.5), hn::Zero(d)};
  if (formula == 4) return {hn::Set(d, 0.5), hn::Set(d, -1.0)};
  return {hn::Zero(d), hn::Set(d, -1.0)};
}

// The programs' colour rules from the last value and the step counter.
inline std::uint8_t colour_of(int family, int method, double x, double y, int i) {
  int colour = 0;
  if (family == 0 || method == 1) {
    colour = (std::fabs(x) < 10.0 || std::fabs(y) < 10.0) ? 0 : 3;
  } else if (method == 2) {
    colour = i == 10 ? 0 : 3 - i / 4;
  } else {
    colour = i == 10 ? 0 : (i % 10) / 3 + 1;
  }
  return static_cast<std::uint8_t>(colour & 3);
}

// Iterates one vector of start values: at most 11 steps; a lane whose modulus passes
// 10 keeps the value of its escape and the number of that step (12 when it never
// escapes), and the vector is done as soon as every lane has escaped.
void iterate_vector(D d, int family, int method, const double* xs, double y, const Z& c, V log_base,
                    std::uint8_t* colours, std::size_t count) {
  Z z{hn::LoadU(d, xs), hn::Set(d, y)};
  V steps = hn::Set(d, 12.0);
  auto active = hn::Eq(steps, steps);
  const V hundred = hn::Set(d, 100.0);
  for (int i = 1; i <= 11; ++i) {
    const Z next = step(d, family, method, z, c, log_base);
    z.x = hn::IfThenElse(active, next.x, z.x);
    z.y = hn::IfThenElse(active, next.y, z.y);
    const auto escaped = hn::And(active, hn::Gt(hn::Add(hn::Mul(z.x, z.x), hn::Mul(z.y, z.y)), hundred));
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
    colours[k] = colour_of(family, method, last_x[k], last_y[k], static_cast<int>(last_i[k]));
  }
}

}  // namespace
}  // namespace HWY_NAMESPACE

namespace fast_targets {

void FAST_ROW_ENTRY(const FastRow& row, std::uint8_t* colours) {
  namespace hn = hwy::HWY_NAMESPACE;
  using HWY_NAMESPACE::D;
  const D d;
  const std::size_t lanes = hn::Lanes(d);
  const HWY_NAMESPACE::Z c = HWY_NAMESPACE::constant_of(d, row.family, row.method);
  const hn::Vec<D> log_base = hn::Set(d, std::log(2.7182818284));
  const std::size_t count = static_cast<std::size_t>(row.count);
  std::size_t k = 0;
  for (; k + lanes <= count; k += lanes) {
    HWY_NAMESPACE::iterate_vector(d, row.family, row.method, row.xs + k, row.y, c, log_base, colours + k, lanes);
  }
  if (k < count) {
    // The last few samples: padded with the last one so that a whole vector is read.
    HWY_ALIGN double tail[HWY_NAMESPACE::kMaxLanes];
    for (std::size_t j = 0; j < lanes; ++j) tail[j] = row.xs[k + j < count ? k + j : count - 1];
    HWY_NAMESPACE::iterate_vector(d, row.family, row.method, tail, row.y, c, log_base, colours + k, count - k);
  }
}

}  // namespace fast_targets
}  // namespace render
