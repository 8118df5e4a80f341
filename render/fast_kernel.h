// The fast arithmetic's inner loop: the colours of one row of sample points in
// double precision, several points at a time in vector registers. Each program builds
// it from its own descriptions (render/fast_kernel_impl.h) once for each instruction
// set it supports, and the best one the processor has is chosen when the program runs.
#pragma once

#include <cstdint>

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
// colours. `avx2` is only built for x86 processors (nullptr elsewhere).
struct FastRowFunctions {
  FastRowFunction baseline;
  FastRowFunction avx2;
};

// The best version this processor runs, and the name of its instruction set.
FastRowFunction best_fast_row_function(const FastRowFunctions& functions);
const char* best_fast_row_target();

}  // namespace render
