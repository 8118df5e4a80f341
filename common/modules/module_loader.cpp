#include "modules/module_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/printable.h"

#ifndef BIOMORPH_MODULES_FROM_BINDIR
#define BIOMORPH_MODULES_FROM_BINDIR "../lib/biomorph"
#endif

namespace modules {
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

// Whether group `gid` is the owner's own (a group of the owner's name that no one else
// is listed in), as systems with a umask of 002 give every user.
bool owners_own_group(uid_t owner, gid_t gid) {
  const passwd* user = ::getpwuid(owner);
  const std::string name = user != nullptr ? user->pw_name : "";
  const group* found = ::getgrgid(gid);
  return found != nullptr && !name.empty() && name == found->gr_name &&
         (found->gr_mem == nullptr || found->gr_mem[0] == nullptr);
}

// Whether `info` is of something only its owner (root or the user running the program)
// can change: code from a place that others may write to is never loaded.
bool safe_from_others(const struct stat& info) {
  const bool trusted_owner = info.st_uid == 0 || info.st_uid == ::geteuid();
  const bool group_safe = (info.st_mode & S_IWGRP) == 0 || owners_own_group(info.st_uid, info.st_gid);
  return trusted_owner && group_safe && (info.st_mode & S_IWOTH) == 0;
}

// Why the module file and its folder are not safe to load code from, or nothing.
std::string unsafe_place(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !safe_from_others(info)) {
    return "its folder " + files::printable(folder) + " may be changed by other users";
  }
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !safe_from_others(info)) {
    return "the file may be changed by other users, or is no plain file";
  }
  return {};
}

// Reads exactly `length` bytes at `offset`.
bool read_at(int fd, void* into, std::size_t length, off_t offset) {
  return ::pread(fd, into, length, offset) == static_cast<ssize_t>(length);
}

// Why the file is no whole shared object of this machine, or nothing.
std::string damaged(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  std::string problem;
  struct stat info {};
  Elf64_Ehdr header{};
  if (::fstat(fd, &info) != 0 || !read_at(fd, &header, sizeof header, 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_type != ET_DYN || header.e_phentsize != sizeof(Elf64_Phdr)) {
    problem = "it is no shared object of this machine";
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const auto within = [size](std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
  };
  if (problem.empty() && !within(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize)) {
    problem = "it is cut short";
  }
  for (int i = 0; problem.empty() && i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    if (!read_at(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof segment)) ||
        (segment.p_type == PT_LOAD && !within(segment.p_offset, segment.p_filesz))) {
      problem = "it is cut short";
    }
  }
  ::close(fd);
  return problem;
}

}  // namespace

const char* installed_module_folder() { return BIOMORPH_MODULES_FROM_BINDIR; }

std::string find_module(const std::string& file) {
  const std::string folder = program_folder();
  if (folder.empty()) return {};
  // Next to the program (the build tree), then the installed lib folder.
  for (const std::string& place : {folder + "/" + file, folder + "/" + BIOMORPH_MODULES_FROM_BINDIR + "/" + file}) {
    if (::access(place.c_str(), F_OK) == 0) return place;
  }
  return {};
}

LoadedModule load_module(const std::string& file, const char* entry, const std::string& what) {
  LoadedModule loaded;
  loaded.path = find_module(file);
  if (loaded.path.empty()) {
    loaded.problem = "this build has no " + what.substr(what.find(' ') + 1) + " (" + file +
                     " is neither next to the program nor in " + BIOMORPH_MODULES_FROM_BINDIR + " from it)";
    return loaded;
  }
  loaded.found = true;
  const std::string name = what + " " + files::printable(loaded.path);
  // Checked before dlopen, which runs the module's code at once.
  if (std::string why = unsafe_place(loaded.path); !why.empty()) {
    loaded.problem = name + " is not loaded: " + why;
    return loaded;
  }
  if (std::string why = damaged(loaded.path); !why.empty()) {
    loaded.problem = name + " is damaged: " + why;
    return loaded;
  }
  void* handle = ::dlopen(loaded.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    loaded.problem = what + " cannot be loaded: " + files::printable(why ? why : loaded.path);
    return loaded;
  }
  loaded.entry = ::dlsym(handle, entry);
  if (loaded.entry == nullptr) {
    loaded.problem = name + " is of another build of the program";
    ::dlclose(handle);
  }
  // Otherwise kept loaded for the rest of the process: what it makes runs its code.
  return loaded;
}

}  // namespace modules
