#include <string>

#include "modules/module_loader.h"
#include "render/poster_module.h"
#include "version/version.h"

namespace render {
namespace {

LoadedPosterModule load() {
  LoadedPosterModule loaded;
  const modules::LoadedModule found = modules::load_module(kPosterModuleFile, kPosterModuleEntry, "the poster writer");
  if (found.entry == nullptr) {
    loaded.problem = found.problem + "; --join writes PNG files without it";
    return loaded;
  }
  using Entry = const PosterModule* (*)();
  const PosterModule* module = reinterpret_cast<Entry>(found.entry)();
  if (module == nullptr || module->interface != kPosterModuleInterface ||
      module->version == nullptr || std::string(module->version) != kBiomorphVersion) {
    loaded.problem = "the poster writer " + found.path + " is of another build of the program";
    return loaded;
  }
  loaded.module = module;
  return loaded;
}

}  // namespace

const LoadedPosterModule& load_poster_module() {
  static const LoadedPosterModule loaded = load();
  return loaded;
}

}  // namespace render
