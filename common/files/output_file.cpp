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
  std::string reason;
  if (m_file.create(path, reason)) return true;
  error = "cannot write " + quoted(path) + ": " + reason;
  return false;
}

bool OutputFile::commit(std::string& error) {
  std::string reason;
  bool exists = false;
  const bool placed = m_file.finish(reason) &&
                      (m_replace ? m_file.move_to(m_path, reason) : m_file.link_to(m_path, exists, reason));
  if (!placed) {
    // link() never replaces: a file that appeared meanwhile is kept.
    error = exists ? quoted(m_path) + " is already there (--force replaces it)"
                   : "cannot write " + quoted(m_path) + ": " + reason;
    m_file.discard();
    return false;
  }
  m_file.discard();  // after a link, the temporary name goes; after a rename, there is none
  sync_folder(folder_of(m_path));
  return true;
}

}  // namespace files
