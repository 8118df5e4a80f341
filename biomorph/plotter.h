// The biomorph plotter: draws one picture of the chosen formula (1 to 5) over the
// square from the origin with the given side, with its caption and constant, and
// returns the key that ended the picture.
#pragma once

#include <cstdint>

#include "complex/complex.h"

namespace biomorph {

int generator(int* choice, complex* c_passed, float* side);

// The caption of a formula (1 to 5) without its leading blanks, e.g. "Z <- Z^3 + C".
const char* formula_name(int choice);

// The colour of the pixel whose start value is `z` under a formula (1 to 5), by the
// same iteration as the picture's but with no key tests: the measure of what the key
// tests cost.
int colour_without_key_tests(int formula, complex z);

// The same colours (0 or 3) for a row of start values xs[k] + iy, several side by side.
void colours_without_key_tests(int formula, const double* xs, int count, double y, std::uint8_t* colours);
}  // namespace biomorph
