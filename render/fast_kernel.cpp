#include "render/fast_kernel.h"

#include <errno.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "files/quoted.h"

// The C library's record of the processor's features (has_avx2, has_avx512); its header
// declares _Bool, which clang's C++ does not know, so builds with clang ask the compiler.
#if defined(__x86_64__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define RENDER_CPU_FEATURES_OF_GLIBC 1
#endif

namespace render {
namespace {

#if defined(__x86_64__) || defined(__i386__)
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
#else
  // The features of x86-64-v3 named one by one as both GCC and clang 14 know them
  // (clang 14 knows no "f16c", which every processor with AVX2 and BMI2 has).
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("aes") && __builtin_cpu_supports("pclmul");
#endif
}

// Whether the system saves the opmask and all 512 bits of the 32 vector registers on a
// switch of threads (XCR0 bits 1, 2 and 5 to 7): a processor with AVX-512 under a system
// that does not would lose register contents. glibc's record of active features, libgcc
// (0xe6) and compiler-rt (0xe0) make the same test before they report AVX-512 at all; it
// is asked here again so that the choice does not rest on what one library does.
bool system_saves_zmm_state() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & 0xe6) == 0xe6;
}

// The AVX-512 kernel is built for x86-64-v4 (Highway's AVX3: AVX-512 F, VL, DQ, BW),
// with AES and CLMUL as the AVX2 one.
bool has_avx512() {
#if defined(RENDER_CPU_FEATURES_OF_GLIBC)
  const bool features = CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512VL) &&
                        CPU_FEATURE_ACTIVE(AVX512DQ) && CPU_FEATURE_ACTIVE(AVX512BW);
#else
  const bool features = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#endif
  return has_avx2() && features && system_saves_zmm_state();
}
#else
bool has_avx2() { return false; }
bool has_avx512() { return false; }
#endif

}  // namespace

const char* target_name(FastRowTarget target) {
  switch (target) {
    case FastRowTarget::avx512:
      return "AVX-512";
    case FastRowTarget::avx2:
      return "AVX2";
    case FastRowTarget::baseline:
      break;
  }
  return "baseline";
}

bool processor_runs(FastRowTarget target) {
  static const bool avx2 = has_avx2();
  static const bool avx512 = has_avx512();
  switch (target) {
    case FastRowTarget::avx512:
      return avx512;
    case FastRowTarget::avx2:
      return avx2;
    case FastRowTarget::baseline:
      break;
  }
  return true;
}

FastRowFunction fast_row_function(const FastRowFunctions& functions, FastRowTarget target) {
  switch (target) {
    case FastRowTarget::avx512:
      return functions.avx512;
    case FastRowTarget::avx2:
      return functions.avx2;
    case FastRowTarget::baseline:
      break;
  }
  return functions.baseline;
}

FastRowTarget choose_fast_row_target(const char* asked, std::string& warning) {
  warning.clear();
  FastRowTarget best = FastRowTarget::baseline;
  std::string runnable;
  for (const FastRowTarget target : kFastRowTargets) {
    if (!processor_runs(target)) continue;
    if (runnable.empty()) best = target;
    runnable += std::string(runnable.empty() ? "" : ", ") + target_name(target);
  }
  if (asked == nullptr || asked[0] == '\0') return best;
  for (const FastRowTarget target : kFastRowTargets) {
    if (strcasecmp(asked, target_name(target)) == 0 && processor_runs(target)) return target;
  }
  warning = "BIOMORPH_FAST_TARGET=" + files::quoted(asked) + " is not a version this processor runs (" + runnable +
            "); using " + target_name(best);
  return best;
}

FastRowTarget chosen_fast_row_target() {
  static const FastRowTarget chosen = [] {
    std::string warning;
    const FastRowTarget target = choose_fast_row_target(std::getenv("BIOMORPH_FAST_TARGET"), warning);
    if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, warning.c_str());
    return target;
  }();
  return chosen;
}

FastRowFunction best_fast_row_function(const FastRowFunctions& functions) {
  const FastRowFunction function = fast_row_function(functions, chosen_fast_row_target());
  return function != nullptr ? function : functions.baseline;
}

const char* best_fast_row_target() { return target_name(chosen_fast_row_target()); }

}  // namespace render
