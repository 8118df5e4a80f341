/*
 * Writes go to a hidden temporary file beside the target, which takes the target's name once its
 * bytes are synced. The order is open(), writing through stream(), then commit() or discard().
 * m_stream and m_temporary record what is still to be closed or unlinked, so discard() can follow
 * a failure at either stage and does nothing when repeated. Messages are built before discard()
 * runs, since its calls may change errno.
 */
#include "render/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "render/quoted.h"

namespace render {
namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes a rename or link in `folder` last across a crash.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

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
  const std::string folder = folder_of(path);
  const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // "out/a.png" gives "out/.a.png.XXXXXX". Staying in the target's folder matters because rename()
  // and link() cannot cross file systems.
  std::string pattern = (folder == "/" ? "/" : folder + "/") + "." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = system_error("cannot write " + quoted(path));
    return false;
  }
  m_temporary = name.data();
  ::fchmod(fd, 0666 & ~[] {
    // mkostemp() makes the file private to its owner, so it is given the mode of an ordinary new
    // file: 0644 under a mask of 022. The mask can be read only by setting it, hence the second
    // call that puts it back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }());
  m_stream = ::fdopen(fd, "wb");
  if (m_stream == nullptr) {
    // The descriptor has no stream to own it yet, so discard() would not close it.
    error = system_error("cannot write " + quoted(path));
    ::close(fd);
    discard();
    return false;
  }
  return true;
}

bool OutputFile::commit(std::string& error) {
  const bool flushed = std::fflush(m_stream) == 0 && ::fsync(::fileno(m_stream)) == 0;
  // fclose() may overwrite errno, so the cause of a failed flush or sync is kept for the message.
  const int flush_errno = errno;
  const bool closed = std::fclose(m_stream) == 0;
  m_stream = nullptr;
  if (!flushed || !closed) {
    errno = flushed ? errno : flush_errno;
    error = system_error("cannot write " + quoted(m_path));
    discard();
    return false;
  }
  if (m_replace) {
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
      error = system_error("cannot write " + quoted(m_path));
      discard();
      return false;
    }
  } else {
    // link() never replaces: a file that appeared meanwhile is kept.
    if (::link(m_temporary.c_str(), m_path.c_str()) != 0) {
      error = errno == EEXIST ? quoted(m_path) + " is already there (--force replaces it)"
                              : system_error("cannot write " + quoted(m_path));
      discard();
      return false;
    }
    ::unlink(m_temporary.c_str());
  }
  m_temporary.clear();
  sync_folder(folder_of(m_path));
  return true;
}

void OutputFile::discard() {
  if (m_stream != nullptr) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  if (!m_temporary.empty()) {
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
  }
}

}  // namespace render
