/*
 * Finds a shared object beside the running program or in a folder relative to it, loads it and
 * looks up an entry point, leaving path, handle or entry unset to show which step failed.
 */
#include "files/program_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "files/printable.h"

namespace files {
namespace {

// The folder of the running program, from the kernel's own link to it.
std::string program_folder() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long target silently and adds no terminator, so a full buffer counts as
  // failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  const std::string program(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

}  // namespace

OpenedModule open_program_module(const std::string& file, const std::string& from_bindir, const char* entry_name) {
  OpenedModule opened;
  const std::string folder = program_folder();
  if (folder.empty()) return opened;
  // The first place that exists wins, even if loading from it then fails.
  for (const std::string& place : {folder + "/" + file, folder + "/" + from_bindir + "/" + file}) {
    if (access(place.c_str(), F_OK) == 0) {
      opened.path = place;
      break;
    }
  }
  if (opened.path.empty()) return opened;
  // RTLD_NOW makes an unresolved function fail here, not at a later call.
  opened.handle = dlopen(opened.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (opened.handle == nullptr) {
    const char* why = dlerror();
    opened.problem = printable(why ? why : opened.path);
    return opened;
  }
  opened.entry = dlsym(opened.handle, entry_name);
  return opened;
}

void close_program_module(OpenedModule& module) {
  if (module.handle != nullptr) dlclose(module.handle);
  module.handle = nullptr;
  module.entry = nullptr;
}

}  // namespace files
