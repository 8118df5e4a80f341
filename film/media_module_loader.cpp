#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "files/printable.h"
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

// The module's places, in the order they are tried: next to the program (the build
// tree), then the installed lib folder relative to the program's bin folder. Nowhere
// else, so that no environment or current folder can change the code that runs.
std::vector<std::string> module_places() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  const std::string program(path.data(), static_cast<std::size_t>(length));
  const std::string folder = program.substr(0, program.rfind('/'));
  return {folder + "/" + kMediaModuleFile, folder + "/" + BIOMORPH_FILM_MODULE_FROM_BINDIR + "/" + kMediaModuleFile};
}

Loaded load() {
  Loaded loaded;
  std::string path;
  for (const std::string& place : module_places()) {
    if (access(place.c_str(), F_OK) == 0) {
      path = place;
      break;
    }
  }
  if (path.empty()) {
    loaded.problem = std::string("this build cannot make films (") + kMediaModuleFile +
                     " is neither next to the program nor in " + BIOMORPH_FILM_MODULE_FROM_BINDIR + " from it)";
    return loaded;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    loaded.problem = "the film module cannot be loaded: " + files::printable(why ? why : path);
    return loaded;
  }
  using Entry = const MediaModule* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kMediaModuleEntry));
  const MediaModule* module = entry ? entry() : nullptr;
  if (module == nullptr || module->interface != kMediaModuleInterface ||
      std::string(module->version) != BIOMORPH_VERSION) {
    loaded.problem = "the film module " + files::printable(path) + " is of another build of the program";
    dlclose(handle);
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
