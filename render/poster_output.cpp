/*
 * Reserves a hidden folder beside the requested output, gives out a name inside it to write to,
 * and moves the finished poster to its real name. open() has to succeed before target_name() and
 * commit() are of use, and commit() belongs after the poster has been written. Destroying the
 * object removes the folder with whatever was not moved out of it.
 */
#include "render/poster_output.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "files/file_writing.h"
#include "files/quoted.h"

namespace render {
namespace {

// Cuts at the last dot: "out/fern.dzi" gives "out/fern", to which "_files" or ".dzi" is then
// added.
std::string without_suffix(const std::string& path) { return path.substr(0, path.rfind('.')); }

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool there(const std::string& path) {
  // lstat does not follow links, so a symbolic link whose target is missing still counts as a name
  // that is taken.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Gives `from` the name `to` only when nothing is there.
bool move_without_replacing(const std::string& from, const std::string& to, std::string& reason) {
  // The kernel checks and renames in one step, so a file that appeared after open() looked is not
  // overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    reason = std::strerror(errno);
    return false;
  }
  // A file system without the flag: the name is looked at first.
  if (there(to)) {
    reason = std::strerror(EEXIST);
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

}  // namespace

std::optional<PosterFormat> poster_format(const std::string& path) {
  const auto ends_with = [&](const char* suffix) {
    const std::size_t length = std::strlen(suffix);
    // A path that is nothing but the suffix does not count, and case matters: "fern.TIF" gives no
    // format.
    return path.size() > length && path.compare(path.size() - length, length, suffix) == 0;
  };
  if (ends_with(".tif") || ends_with(".tiff")) return PosterFormat::bigtiff;
  if (ends_with(".dzi")) return PosterFormat::deep_zoom;
  return std::nullopt;
}

PosterOutput::~PosterOutput() {
  // Empty until mkdtemp has succeeded, so a refused open() removes nothing.
  if (m_folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

bool PosterOutput::open(const std::string& path, PosterFormat format, bool replace, std::string& error) {
  m_path = path;
  m_format = format;
  m_replace = replace;
  const std::string name = files::quoted(path);
  if (format == PosterFormat::deep_zoom) {
    for (const std::string& taken : {path, without_suffix(path) + "_files"}) {
      if (there(taken)) {
        error = files::quoted(taken) + " is already there (a tile pyramid never replaces one: remove it first)";
        return false;
      }
    }
  } else {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
      if (!replace) {
        error = name + " is already there (--force replaces it)";
        return false;
      }
      // A link is accepted because rename replaces the link itself and leaves the file it points
      // to alone.
      if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        error = name + " is not a file (--force replaces only files)";
        return false;
      }
    }
  }
  std::string hidden = ".";
  hidden += base_name(path);
  hidden += ".poster-XXXXXX";
  std::string folder = files::join_path(files::folder_of(path), hidden);
  // mkdtemp writes the letters it chose over the X's in this very string, which is why it is given
  // writable data and why the name is stored only afterwards.
  if (::mkdtemp(folder.data()) == nullptr) {
    error = "cannot write " + name + ": " + std::strerror(errno);
    return false;
  }
  m_folder = folder;
  m_target = files::join_path(m_folder, format == PosterFormat::deep_zoom ? without_suffix(base_name(path))
                                                                            : base_name(path));
  return true;
}

bool PosterOutput::commit(std::string& error) {
  std::string reason;
  bool placed = false;
  if (m_format == PosterFormat::deep_zoom) {
    // The tiles first: a .dzi file names a complete pyramid.
    placed = move_without_replacing(m_target + "_files", without_suffix(m_path) + "_files", reason) &&
             move_without_replacing(m_target + ".dzi", m_path, reason);
  } else {
    // The comma expression notes errno as the reason and still yields false.
    placed = m_replace ? std::rename(m_target.c_str(), m_path.c_str()) == 0 || (reason = std::strerror(errno), false)
                       : move_without_replacing(m_target, m_path, reason);
  }
  if (!placed) error = "cannot write " + files::quoted(m_path) + ": " + reason;
  return placed;
}

}  // namespace render
