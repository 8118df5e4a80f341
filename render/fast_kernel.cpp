#include "render/fast_kernel.h"

#include <hwy/targets.h>

namespace render {
namespace {

bool has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  return (hwy::SupportedTargets() & HWY_AVX2) != 0;
#else
  return false;
#endif
}

}  // namespace

FastRowFunction best_fast_row_function() {
#if defined(__x86_64__) || defined(__i386__)
  if (has_avx2()) return fast_targets::colours_avx2;
#endif
  return fast_targets::colours_baseline;
}

const char* best_fast_row_target() { return has_avx2() ? "AVX2" : "baseline"; }

}  // namespace render
