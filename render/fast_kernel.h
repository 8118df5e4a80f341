// The fast arithmetic's inner loop: the colours of one row of sample points in
// double precision, several points at a time in vector registers. Each program builds
// it from its own descriptions (render/fast_kernel_impl.h) once for each instruction
// set it supports, and the best one the processor has is chosen when the program runs.
#pragma once

#include <cstdint>
#include <string>

namespace render {

// What one row of samples needs. `xs` holds the real part of each sample's start
// value; every sample of the row has the imaginary part `y`.
struct FastRow {
  int method;  // the formula or colouring method, as the menu numbers it
  const double* xs;
  int count;
  double y;
};

// Writes `row.count` colours (0 to 3, kept to two bits as the screen keeps them).
using FastRowFunction = void (*)(const FastRow& row, std::uint8_t* colours);

// A program's row function in each version built: every version must give the same
// colours. `avx2` and `avx512` are only built for x86 processors (nullptr elsewhere).
struct FastRowFunctions {
  FastRowFunction baseline;
  FastRowFunction avx2;
  FastRowFunction avx512;
};

// The versions, best first.
enum class FastRowTarget { avx512, avx2, baseline };
inline constexpr FastRowTarget kFastRowTargets[] = {FastRowTarget::avx512, FastRowTarget::avx2,
                                                    FastRowTarget::baseline};

const char* target_name(FastRowTarget target);  // "AVX-512", "AVX2", "baseline"
// Whether this processor, and its operating system, run the version.
bool processor_runs(FastRowTarget target);
FastRowFunction fast_row_function(const FastRowFunctions& functions, FastRowTarget target);

// The version to use when `asked` (BIOMORPH_FAST_TARGET's value, or nullptr) names
// one: the best the processor runs unless `asked` names another it runs; when it names
// none of those, the best, and `warning` says why.
FastRowTarget choose_fast_row_target(const char* asked, std::string& warning);

// The version the programs use, chosen once from the environment (a warning on standard
// error when BIOMORPH_FAST_TARGET names none the processor runs), and its name.
FastRowTarget chosen_fast_row_target();
FastRowFunction best_fast_row_function(const FastRowFunctions& functions);
const char* best_fast_row_target();

}  // namespace render
