/*
 * Loads the window module, has its interface number and version checked against this build, and
 * keeps the outcome for later callers.
 */
#include "display/window_loader.h"

#include <string>

#include "modules/module_loader.h"
#include "version/version.h"

namespace display {
namespace {

LoadedWindowModule load() {
  LoadedWindowModule loaded;
  const modules::LoadedModule found = modules::load_module(kWindowModuleFile, kWindowModuleEntry, "the window display");
  loaded.found = found.found;
  if (found.entry == nullptr) {
    loaded.problem = found.problem;
    // The package hint is added only when no file was found; a file that fails to load keeps its
    // own message.
    if (!found.found) loaded.problem += "; an installed program gets it from the package biomorph-window";
    return loaded;
  }
  // Kept loaded for the rest of the process: the display it makes runs its code.
  loaded.module = modules::table_of<WindowModule>(found, kWindowModuleInterface, kBiomorphVersion,
                                                  "the window display", loaded.problem);
  return loaded;
}

}  // namespace

bool window_module_present() { return !modules::find_module(kWindowModuleFile).empty(); }

const LoadedWindowModule& load_window_module() {
  // The static is filled on the first call, so a failure is kept too and not tried again.
  static const LoadedWindowModule loaded = load();
  return loaded;
}

}  // namespace display
