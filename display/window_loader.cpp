#include "display/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/printable.h"
#include "version/version.h"

#ifndef BIOMORPH_WINDOW_MODULE_FROM_BINDIR
#define BIOMORPH_WINDOW_MODULE_FROM_BINDIR "../lib/biomorph"
#endif

namespace display {
namespace {

// The folder of the running program, from the kernel's own link to it.
std::string program_folder() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  const std::string program(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

// The module's places, in the order they are tried: next to the program (the build
// tree), then the installed lib folder relative to the program's bin folder.
std::vector<std::string> module_places() {
  const std::string folder = program_folder();
  if (folder.empty()) return {};
  return {folder + "/" + kWindowModuleFile,
          folder + "/" + BIOMORPH_WINDOW_MODULE_FROM_BINDIR + "/" + kWindowModuleFile};
}

LoadedWindowModule load() {
  LoadedWindowModule loaded;
  std::string path;
  for (const std::string& place : module_places()) {
    if (access(place.c_str(), F_OK) == 0) {
      path = place;
      break;
    }
  }
  if (path.empty()) {
    loaded.problem = std::string("this build has no window display (") + kWindowModuleFile +
                     " is neither next to the program nor in " + BIOMORPH_WINDOW_MODULE_FROM_BINDIR +
                     " from it)";
    return loaded;
  }
  loaded.found = true;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    loaded.problem = "the window display cannot be loaded: " + files::printable(why ? why : path);
    return loaded;
  }
  using Entry = const WindowModule* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kWindowModuleEntry));
  const WindowModule* module = entry ? entry() : nullptr;
  if (module == nullptr || module->interface != kWindowModuleInterface ||
      module->version == nullptr || std::string(module->version) != kBiomorphVersion) {
    loaded.problem = "the window display " + files::printable(path) + " is of another build of the program";
    dlclose(handle);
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
