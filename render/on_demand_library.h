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
