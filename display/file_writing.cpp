/*
 * Puts a file's bytes into a temporary file in the target's folder, then gives that file its final
 * name in one step. write_temporary does the writing and syncing; write_file_replacing renames the
 * result over the path, while write_file_new links it, which fails when the name is taken.
 * NumberedFiles::write calls write_file_new with rising numbers until one is free. Failure
 * messages are built from errno before the temporary file is unlinked, since unlink may change
 * errno.
 */
#include "display/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace display {
namespace {

constexpr int kMaxNumber = 9999;

// The mode an ordinary new file gets: read and write for all, less the user's umask.
mode_t new_file_mode() {
  // The umask can only be read by setting it, so it is set to 0 and put straight back, once per
  // process; a later change of umask is not seen here.
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  // With a umask of 022 this gives 0644.
  return static_cast<mode_t>(0666 & ~mask);
}

std::string system_reason(const std::string& path) { return path + ": " + std::strerror(errno); }

std::string folder_of(const std::string& path) {
  // "out/a.png" gives "out", "/a.png" gives "/", and "a.png" gives ".".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes `bytes` whole into a new temporary file beside `path` and syncs it. Returns its
// name, or nothing with `error` set (and no file left).
std::optional<std::string> write_temporary(const std::string& path, std::string_view bytes, std::string& error) {
  std::string name = join_path(folder_of(path), ".biomorph-XXXXXX");
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = system_reason(path);
    return std::nullopt;
  }
  name = pattern.data();
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so one is supplied for the message.
      if (n == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  // mkostemp creates the file readable by its owner alone, hence the fchmod. The sync comes before
  // the caller gives the file its final name.
  ok = ok && ::fchmod(fd, new_file_mode()) == 0 && ::fsync(fd) == 0;
  // A successful close, or one after an earlier failure, must not hide the first error; only when
  // close alone fails does its own errno stand.
  const int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
  } else {
    errno = saved;
  }
  if (!ok) {
    error = system_reason(path);
    ::unlink(name.c_str());
    return std::nullopt;
  }
  return name;
}

}  // namespace

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool write_file_replacing(const std::string& path, std::string_view bytes, std::string& error) {
  const std::optional<std::string> temporary = write_temporary(path, bytes, error);
  if (!temporary) return false;
  if (::rename(temporary->c_str(), path.c_str()) != 0) {
    error = system_reason(path);
    ::unlink(temporary->c_str());
    return false;
  }
  return true;
}

bool write_file_new(const std::string& path, std::string_view bytes, bool& exists, std::string& error) {
  exists = false;
  const std::optional<std::string> temporary = write_temporary(path, bytes, error);
  if (!temporary) return false;
  // link() claims the name only if nothing is there, not even a dangling symbolic link.
  const bool linked = ::link(temporary->c_str(), path.c_str()) == 0;
  if (!linked) {
    exists = errno == EEXIST;
    if (!exists) error = system_reason(path);
  }
  ::unlink(temporary->c_str());
  return linked;
}

std::optional<std::string> NumberedFiles::write(std::string_view bytes, std::string& error) {
  // The number is kept between calls: with 0001 and 0002 taken, the first call writes 0003 and the
  // next starts at 0004.
  for (; m_next_number <= kMaxNumber; ++m_next_number) {
    char name[256];
    std::snprintf(name, sizeof name, "%s-%04d.%s", m_stem.c_str(), m_next_number, m_extension.c_str());
    const std::string path = join_path(m_folder, name);
    bool exists = false;
    if (write_file_new(path, bytes, exists, error)) {
      ++m_next_number;
      return path;
    }
    if (!exists) return std::nullopt;
  }
  error = "every name from " + m_stem + "-0001." + m_extension + " to " + m_stem + "-9999." + m_extension +
          " is taken in " + m_folder;
  return std::nullopt;
}

}  // namespace display
