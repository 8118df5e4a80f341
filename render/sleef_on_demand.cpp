#include "render/sleef_on_demand.h"

#include <dlfcn.h>
#include <sleef.h>

#include <cstdio>
#include <cstdlib>

namespace render {
namespace {

// The library by the name it is linked by, found as the dynamic loader finds the
// libraries a program links.
constexpr const char* kLibrary = "libsleef.so.3";

struct Library {
  void* handle = nullptr;
  std::string problem;
};

const Library& library() {
  static const Library loaded = [] {
    Library l;
    l.handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (l.handle == nullptr) {
      const char* error = ::dlerror();
      l.problem = std::string("the fast arithmetic needs SLEEF's library: ") + (error ? error : kLibrary);
    }
    return l;
  }();
  return loaded;
}

template <class Function>
Function function(const char* name) {
  return reinterpret_cast<Function>(sleef_function(name));
}

}  // namespace

std::string sleef_problem() { return library().problem; }

void* sleef_function(const char* name) {
  const Library& l = library();
  void* function = l.handle ? ::dlsym(l.handle, name) : nullptr;
  if (function == nullptr) {
    std::fprintf(stderr, "%s\n", l.handle ? "SLEEF's library lacks a function of the fast arithmetic" : l.problem.c_str());
    std::abort();
  }
  return function;
}

}  // namespace render

// The scalar functions of the baseline kernels, declared as <sleef.h> declares them
// (with its const return types), each calling the library's function of its name.
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
CONST Sleef_double2 Sleef_sincos_u35(double a) {
  static const auto f = render::function<decltype(&Sleef_sincos_u35)>("Sleef_sincos_u35");
  return f(a);
}
CONST double Sleef_exp_u10(double a) {
  static const auto f = render::function<decltype(&Sleef_exp_u10)>("Sleef_exp_u10");
  return f(a);
}
CONST double Sleef_expm1_u10(double a) {
  static const auto f = render::function<decltype(&Sleef_expm1_u10)>("Sleef_expm1_u10");
  return f(a);
}
