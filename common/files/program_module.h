// The program's own modules: shared objects with one entry point (the window display,
// the film module), loaded only when they are needed so that no other run maps the
// libraries they bring. A module is looked for next to the running program (the build
// tree), then in a folder given relative to the program's folder (installed), and
// nowhere else, so that no environment or current folder can change the code that runs.
#pragma once

#include <string>

namespace files {

struct OpenedModule {
  std::string path;      // where the module was found; empty when it is in neither place
  void* handle = nullptr;  // null when it cannot be loaded (`problem` says why)
  void* entry = nullptr;   // its entry point; null when it has none (a module of another kind)
  std::string problem;
};

// Finds module `file` and loads it, with its entry point `entry_name`.
OpenedModule open_program_module(const std::string& file, const std::string& from_bindir, const char* entry_name);

// Unloads a module whose entry point is not of this build.
void close_program_module(OpenedModule& module);

}  // namespace files
