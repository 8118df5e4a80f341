// Loading a module of the programs (the window display, the poster writer) at run
// time, so that only the work that needs a large library maps it. A module is looked
// for next to the program (the build tree) and in the lib folder of the prefix the
// program is installed under, nowhere else, so that no environment or current folder
// can change the code that runs; and it is loaded only from a folder and a file that
// no one but their owner and root may change, and only when it is a whole shared
// object (a file cut short would kill the program with SIGBUS as it is mapped).
#pragma once

#include <string>

namespace modules {

struct LoadedModule {
  void* entry = nullptr;  // the module's entry point; null when there is none or it cannot load
  bool found = false;     // a module file was there (it may still fail)
  std::string path;       // where it was found
  std::string problem;    // why `entry` is null, for the user (outside input escaped)
};

// Finds `file` (e.g. "biomorph-window.so") and loads it, keeping it loaded for the
// rest of the process, and looks up the function `entry`. `what` names the module in
// messages ("the window display").
LoadedModule load_module(const std::string& file, const char* entry, const std::string& what);

// Where `file` would be loaded from (the first of its places that holds a file), without
// loading it; empty when it is in none.
std::string find_module(const std::string& file);

// The folder, relative to the programs' own, where an installation keeps its modules.
const char* installed_module_folder();

}  // namespace modules
