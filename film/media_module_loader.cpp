#include "files/printable.h"
#include "files/program_module.h"
#include "film/media_module.h"

#ifndef BIOMORPH_VERSION
#define BIOMORPH_VERSION "unknown"
#endif
#ifndef BIOMORPH_FILM_MODULE_FROM_BINDIR
#define BIOMORPH_FILM_MODULE_FROM_BINDIR "../lib/biomorph"
#endif

namespace film {
namespace {

struct Loaded {
  const MediaModule* module = nullptr;
  std::string problem;
};

Loaded load() {
  Loaded loaded;
  files::OpenedModule opened =
      files::open_program_module(kMediaModuleFile, BIOMORPH_FILM_MODULE_FROM_BINDIR, kMediaModuleEntry);
  if (opened.path.empty()) {
    loaded.problem = std::string("this build cannot make films (") + kMediaModuleFile +
                     " is neither next to the program nor in " + BIOMORPH_FILM_MODULE_FROM_BINDIR + " from it)";
    return loaded;
  }
  if (opened.handle == nullptr) {
    loaded.problem = "the film module cannot be loaded: " + opened.problem;
    return loaded;
  }
  using Entry = const MediaModule* (*)();
  const MediaModule* module = opened.entry ? reinterpret_cast<Entry>(opened.entry)() : nullptr;
  if (module == nullptr || module->interface != kMediaModuleInterface ||
      std::string(module->version) != BIOMORPH_VERSION) {
    loaded.problem = "the film module " + files::printable(opened.path) + " is of another build of the program";
    files::close_program_module(opened);
    return loaded;
  }
  // Kept loaded for the rest of the process: the writers it makes run its code.
  loaded.module = module;
  return loaded;
}

}  // namespace

const MediaModule* media_module(std::string& problem) {
  static const Loaded loaded = load();
  problem = loaded.problem;
  return loaded.module;
}

}  // namespace film
