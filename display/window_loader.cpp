#include "display/window_loader.h"

#include <string>

#include "files/printable.h"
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
    if (!found.found) loaded.problem += "; an installed program gets it from the package biomorph-window";
    return loaded;
  }
  using Entry = const WindowModule* (*)();
  const WindowModule* module = reinterpret_cast<Entry>(found.entry)();
  if (module == nullptr || module->interface != kWindowModuleInterface ||
      module->version == nullptr || std::string(module->version) != kBiomorphVersion) {
    loaded.problem = "the window display " + files::printable(found.path) + " is of another build of the program";
    return loaded;
  }
  // Kept loaded for the rest of the process: the display it makes runs its code.
  loaded.module = module;
  return loaded;
}

}  // namespace

bool window_module_present() { return !modules::find_module(kWindowModuleFile).empty(); }

const LoadedWindowModule& load_window_module() {
  static const LoadedWindowModule loaded = load();
  return loaded;
}

}  // namespace display
