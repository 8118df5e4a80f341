#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/quoted.h"

namespace files {
namespace {

// Makes a rename or link in `folder` last across a crash.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Why --force may not replace what is at `path`, or nothing. It replaces a file, or a
// symbolic link (never followed) that leads nowhere or to a file; a device, FIFO,
// socket or folder at the name, or at the end of a link there, is no picture's place.
std::string not_replaceable(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  if (S_ISLNK(info.st_mode) && (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))) return {};
  if (S_ISDIR(info.st_mode)) return quoted(path) + " is a folder";
  return quoted(path) + " is not a file (a device, FIFO or socket); --force replaces files only";
}

}  // namespace

bool OutputFile::open(const std::string& path, bool replace, std::string& error) {
  m_path = path;
  m_replace = replace;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = quoted(path) + " is a folder";
    return false;
  }
  // A symbolic link counts as there, even one that leads nowhere: it is never followed.
  if (!replace && ::lstat(path.c_str(), &info) == 0) {
    error = quoted(path) + " is already there (--force replaces it)";
    return false;
  }
  if (replace) {
    error = not_replaceable(path);
    if (!error.empty()) return false;
  }
  std::string reason;
  if (m_file.create(path, reason)) return true;
  error = "cannot write " + quoted(path) + ": " + reason;
  return false;
}

bool OutputFile::commit(std::string& error) {
  std::string reason;
  if (!m_file.finish(reason)) {
    error = "cannot write " + quoted(m_path) + ": " + reason;
    m_file.discard();
    return false;
  }
  // Looked at again: what was made at the name during the work is kept if it is no file.
  if (m_replace) error = not_replaceable(m_path);
  bool exists = false;
  const bool placed =
      error.empty() && (m_replace ? m_file.move_to(m_path, reason) : m_file.claim(m_path, exists, reason));
  if (!placed) {
    // Without --force nothing is replaced: a file that appeared meanwhile is kept.
    if (error.empty()) {
      error = exists ? quoted(m_path) + " is already there (--force replaces it)"
                     : "cannot write " + quoted(m_path) + ": " + reason;
    }
    m_file.discard();
    return false;
  }
  sync_folder(folder_of(m_path));
  return true;
}

}  // namespace files
