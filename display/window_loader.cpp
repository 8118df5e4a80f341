#include "display/window_loader.h"

#include <string>

#include "files/printable.h"
#include "files/program_module.h"

#ifndef BIOMORPH_VERSION
#define BIOMORPH_VERSION "unknown"
#endif
#ifndef BIOMORPH_WINDOW_MODULE_FROM_BINDIR
#define BIOMORPH_WINDOW_MODULE_FROM_BINDIR "../lib/biomorph"
#endif

namespace display {
namespace {

LoadedWindowModule load() {
  LoadedWindowModule loaded;
  files::OpenedModule opened =
      files::open_program_module(kWindowModuleFile, BIOMORPH_WINDOW_MODULE_FROM_BINDIR, kWindowModuleEntry);
  if (opened.path.empty()) {
    loaded.problem = std::string("this build has no window display (") + kWindowModuleFile +
                     " is neither next to the program nor in " + BIOMORPH_WINDOW_MODULE_FROM_BINDIR +
                     " from it)";
    return loaded;
  }
  loaded.found = true;
  if (opened.handle == nullptr) {
    loaded.problem = "the window display cannot be loaded: " + opened.problem;
    return loaded;
  }
  using Entry = const WindowModule* (*)();
  const WindowModule* module = opened.entry ? reinterpret_cast<Entry>(opened.entry)() : nullptr;
  if (module == nullptr || module->interface != kWindowModuleInterface ||
      std::string(module->version) != BIOMORPH_VERSION) {
    loaded.problem = "the window display " + files::printable(opened.path) + " is of another build of the program";
    files::close_program_module(opened);
    return loaded;
  }
  // Kept loaded for the rest of the process: the display it makes runs its code.
  loaded.module = module;
  return loaded;
}

}  // namespace

const LoadedWindowModule& load_window_module() {
  static const LoadedWindowModule loaded = load();
  return loaded;
}

}  // namespace display
