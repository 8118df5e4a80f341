// A system library loaded when the work that needs it first runs rather than at every
// start of the programs: mapping a shared library, and the code some run as they load,
// cost every session of the programs, which never needs them. The functions the
// program calls are defined under the library's own names (declared by its headers)
// and call the library's function of that name, taken once; the programs do not link
// the library itself (sleef_on_demand.cpp, nettle_on_demand.cpp).
#pragma once

#include <mutex>
#include <string>

namespace render {

class OnDemandLibrary {
 public:
  // `soname`: the name the library would be linked by, found as the dynamic loader
  // finds linked libraries; `purpose` says what needs it, for messages.
  constexpr OnDemandLibrary(const char* soname, const char* purpose) : m_soname(soname), m_purpose(purpose) {}

  // Loads the library if it is not loaded yet; empty when it is, else why it cannot be
  // (for the user). Thread-safe.
  const std::string& problem();

  // The library's function `name`. A program that cannot have it ends with a message:
  // whatever needs the library asks problem() first.
  void* function(const char* name);

 private:
  const char* m_soname;
  const char* m_purpose;
  std::once_flag m_once;
  void* m_handle = nullptr;
  std::string m_problem;
};

// `library`'s function `name` as a pointer of type `Function`.
template <class Function>
Function function_of(OnDemandLibrary& library, const char* name) {
  return reinterpret_cast<Function>(library.function(name));
}

// SLEEF's library, for the fast arithmetic, and Nettle's, for SHA-256.
OnDemandLibrary& sleef_library();
OnDemandLibrary& nettle_library();

}  // namespace render

// Defines the library's function `name` of one argument, declared by its header as
// `result name(argument)`, to call the library's own: the first call binds it, and from
// then on a call costs one jump through a pointer, as a call into a linked library does
// (no check on the way: the fast arithmetic calls these in its innermost loops). The
// pointer is read and written atomically (GCC's builtins, which take any pointer type),
// since several threads may bind it at once.
#define RENDER_ON_DEMAND_FUNCTION(library, result, name, argument)                        \
  namespace {                                                                             \
  result bind_##name(argument a);                                                         \
  constinit decltype(&bind_##name) bound_##name = &bind_##name;                           \
  result bind_##name(argument a) {                                                        \
    const auto f = render::function_of<decltype(&bind_##name)>(library, #name);           \
    __atomic_store_n(&bound_##name, f, __ATOMIC_RELAXED);                                 \
    return f(a);                                                                          \
  }                                                                                       \
  }                                                                                       \
  result name(argument a) { return __atomic_load_n(&bound_##name, __ATOMIC_RELAXED)(a); }
