// Loading a module of the programs (the window display, the poster writer) at run
// time, so that only the work that needs a large library maps it. A module is looked
// for next to the program (the build tree) and in the lib folder of the prefix the
// program is installed under, nowhere else, so that no environment or current folder
// can change the code that runs; and it is loaded only from a folder and a file that
// no one but their owner and root may change, and only when it is a whole shared
// object (a file cut short would kill the program with SIGBUS as it is mapped).
#pragma once

#include <string>

#include "files/printable.h"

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

// The table of functions that a loaded module's entry point returns, when it is of this
// interface and of this very build (`version`): every module's table begins with its
// build's `interface` and `version`. Else null, and `problem` says so, naming the module
// as `what` and its file.
template <class Table>
const Table* table_of(const LoadedModule& found, int interface, const char* version, const std::string& what,
                      std::string& problem) {
  using Entry = const Table* (*)();
  const Table* table = found.entry ? reinterpret_cast<Entry>(found.entry)() : nullptr;
  if (table == nullptr || table->interface != interface || table->version == nullptr ||
      std::string(table->version) != version) {
    problem = what + " " + files::printable(found.path) + " is of another build of the program";
    return nullptr;
  }
  return table;
}

// Where `file` would be loaded from (the first of its places that holds a file), without
// loading it; empty when it is in none.
std::string find_module(const std::string& file);

// The folder, relative to the programs' own, where an installation keeps its modules.
const char* installed_module_folder();

}  // namespace modules
