/*
 * Loads the video writer on the first call and keeps the outcome for the life of the process, so a
 * failed load is not tried again and later calls get the same problem text.
 */
#include "film/media_module.h"
#include "modules/module_loader.h"
#include "version/version.h"

namespace film {
namespace {

struct Loaded {
  const MediaModule* module = nullptr;
  std::string problem;
};

Loaded load() {
  Loaded loaded;
  const modules::LoadedModule found = modules::load_module(kMediaModuleFile, kMediaModuleEntry, "the video writer");
  if (found.entry == nullptr) {
    loaded.problem = found.problem + "; --film makes folders of PNG frames without it";
    return loaded;
  }
  loaded.module = modules::table_of<MediaModule>(found, kMediaModuleInterface, kBiomorphVersion,
                                                 "the video writer", loaded.problem);
  return loaded;
}

}  // namespace

const MediaModule* media_module(std::string& problem) {
  // Initialised once, even when several threads call at the same time.
  static const Loaded loaded = load();
  problem = loaded.problem;
  return loaded.module;
}

}  // namespace film
