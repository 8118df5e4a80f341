/*
 * Turns the outcome of loading the poster module into either a table to call it through or a
 * sentence for the user that says why there is none.
 */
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
  loaded.module = modules::table_of<PosterModule>(found, kPosterModuleInterface, kBiomorphVersion,
                                                  "the poster writer", loaded.problem);
  return loaded;
}

}  // namespace

const LoadedPosterModule& load_poster_module() {
  // A failure is kept as well: later calls get the same problem back without another attempt.
  static const LoadedPosterModule loaded = load();
  return loaded;
}

}  // namespace render
