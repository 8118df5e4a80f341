// The radiolarian plotter: draws z^3 + 0.5 over the square from the origin with the
// given side, coloured by one of three methods (1 to 3), and returns the key that
// ended the picture.
#pragma once

#include <cstdint>

#include "complex/complex.h"

namespace radiolar {

int generator(int* choice, complex* c_passed, float* side);

// The colouring method's name as its caption line shows it, e.g. "escape of part".
const char* method_name(int choice);

// Iterates z <- z^3 + 0.5 from `z` in place, at most 11 steps, each after a key test.
// Returns the step counter: the step of escape (1 to 11), 12 when z never escaped, or
// the step that a waiting key prevented.
int iterate(complex& z);

// The colour of a point from its last value and step counter under a method (1 to 3).
// Method 3 gives 4 for step 9, one above the highest colour; putpixel keeps it harmless.
int colour(int method, const complex& z, int i);

// The colour of the point whose start value is `z` under a method (1 to 3), by the
// same iteration as the picture's but with no key tests.
int colour_without_key_tests(int method, complex z);

// The same colours for a row of start values xs[k] + iy, several side by side.
void colours_without_key_tests(int method, const double* xs, int count, double y, std::uint8_t* colours);

}  // namespace radiolar
