/*
 * Opens a shared library once, keeping either its handle or the reason it failed, and looks up
 * functions in it by name.
 */
#include "render/on_demand_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace render {

const std::string& OnDemandLibrary::problem() {
  std::call_once(m_once, [this] {
    // RTLD_NOW resolves the library's symbols here, so one that cannot be resolved fails while its
    // message can still be kept.
    m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
      const char* error = ::dlerror();
      m_problem = std::string(m_purpose) + " needs the library " + m_soname + ": " + (error ? error : "cannot load it");
    }
  });
  return m_problem;
}

void* OnDemandLibrary::function(const char* name) {
  // This call does the loading, so m_handle is settled before it is tested.
  const std::string& cannot = problem();
  void* function = m_handle ? ::dlsym(m_handle, name) : nullptr;
  if (function == nullptr) {
    std::fprintf(stderr, "%s\n", m_handle ? (std::string(m_soname) + " has no function " + name).c_str() : cannot.c_str());
    std::abort();
  }
  return function;
}

OnDemandLibrary& sleef_library() {
  static OnDemandLibrary library("libsleef.so.3", "the fast arithmetic");
  return library;
}

OnDemandLibrary& nettle_library() {
  static OnDemandLibrary library("libnettle.so.8", "SHA-256");
  return library;
}

}  // namespace render
