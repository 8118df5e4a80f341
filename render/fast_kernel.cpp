#include "render/fast_kernel.h"

namespace render {
namespace {

// Whether the processor (and the system, for the AVX state) runs the AVX2 kernel,
// which is built for Haswell (x86-64-v3) with AES and CLMUL, as Highway's AVX2 target
// asks. The compiler's own check serves here: asking Highway's library instead would
// load it into every start of the programs, and it spends milliseconds measuring its
// timer as it loads.
bool has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  // The features of x86-64-v3 named one by one as both GCC and clang 14 know them
  // (clang 14 knows no "f16c", which every processor with AVX2 and BMI2 has).
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul");
#else
  return false;
#endif
}

}  // namespace

FastRowFunction best_fast_row_function(const FastRowFunctions& functions) {
  if (functions.avx2 != nullptr && has_avx2()) return functions.avx2;
  return functions.baseline;
}

const char* best_fast_row_target() { return has_avx2() ? "AVX2" : "baseline"; }

}  // namespace render
