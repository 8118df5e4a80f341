// SLEEF's shared library, loaded when the fast arithmetic first needs it rather than
// at every start of the programs (mapping it cost every session about 0.1 ms, and a
// session never computes with it). The fast kernels call SLEEF's functions by their
// own names, as declared in <sleef.h>: sleef_on_demand.cpp and
// sleef_on_demand_avx2.cpp define those they use, each taking the library's function
// once, and the programs do not link the library itself.
#pragma once

#include <string>

namespace render {

// Loads the library if it is not loaded yet; empty when it is, else why it cannot be
// (for the user). Thread-safe.
std::string sleef_problem();

// The library's function `name`; a program that cannot have it ends with a message
// (whatever runs the fast arithmetic has asked sleef_problem() first).
void* sleef_function(const char* name);

}  // namespace render
