#include "render/fast_kernel.h"

// The C library's record of the processor's features (has_avx2); its header declares
// _Bool, which clang's C++ does not know, so builds with clang ask the compiler.
#if defined(__x86_64__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define RENDER_CPU_FEATURES_OF_GLIBC 1
#endif

namespace render {
namespace {

// Whether the processor (and the system, for the AVX state) runs the AVX2 kernel,
// which is built for Haswell (x86-64-v3) with AES and CLMUL, as Highway's AVX2 target
// asks. The C library's record of the features serves here, read when asked: Highway's
// library would be loaded into every start of the programs (and it spends milliseconds
// measuring its timer as it loads), and the compiler's __builtin_cpu_supports links a
// constructor that asks the processor at every start, which costs a virtual machine
// about 0.1 ms.
bool has_avx2() {
#if defined(RENDER_CPU_FEATURES_OF_GLIBC)
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(FMA) && CPU_FEATURE_ACTIVE(BMI1) &&
         CPU_FEATURE_ACTIVE(BMI2) && CPU_FEATURE_ACTIVE(AES) && CPU_FEATURE_ACTIVE(PCLMULQDQ) &&
         CPU_FEATURE_ACTIVE(F16C);
#elif defined(__x86_64__) || defined(__i386__)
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
