// The fast arithmetic's inner loop: the colours of one row of sample points in
// double precision, several points at a time in vector registers. It is built once
// for each instruction set it supports and the best one the processor has is chosen
// when the program runs.
#pragma once

#include <cstdint>

namespace render {

// What one row of samples needs. `xs` holds the real part of each sample's start
// value; every sample of the row has the imaginary part `y`.
struct FastRow {
  int family;  // 0 biomorph (method = formula 1 to 5), 1 radiolar (method 1 to 3)
  int method;
  const double* xs;
  int count;
  double y;
};

// Writes `row.count` colours (0 to 3, kept to two bits as the screen keeps them).
using FastRowFunction = void (*)(const FastRow& row, std::uint8_t* colours);

// The best version this processor runs, and the name of its instruction set.
FastRowFunction best_fast_row_function();
const char* best_fast_row_target();

// Every version, for the tests: each must give the same colours.
namespace fast_targets {
void colours_baseline(const FastRow& row, std::uint8_t* colours);
#if defined(__x86_64__) || defined(__i386__)
void colours_avx2(const FastRow& row, std::uint8_t* colours);
#endif
}  // namespace fast_targets

}  // namespace render
