// Finds and loads the window display's module (biomorph-window.so) the first time a
// window is asked for or the automatic choice needs to know whether a desktop answers.
// It is looked for next to the program (the build tree) and in the lib folder of the
// prefix the program is installed under; nowhere else, so that no environment or
// current folder can change the code that runs.
#pragma once

#include <string>

#include "display/window_module.h"

namespace display {

struct LoadedWindowModule {
  const WindowModule* module = nullptr;  // null when there is none or it cannot load
  bool found = false;                    // a module file was there (it may still fail)
  std::string problem;                   // why `module` is null, for the user
};

// Loads the module once per process and keeps it loaded (the displays it makes live
// in its code); later calls give the same result.
const LoadedWindowModule& load_window_module();

// Whether a module file is in one of its places, without loading it.
bool window_module_present();

}  // namespace display
