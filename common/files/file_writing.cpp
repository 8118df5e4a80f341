#include "files/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace files {
namespace {

constexpr int kMaxNumber = 9999;

// The mode an ordinary new file gets: read and write for all, less the user's umask.
mode_t new_file_mode() {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return static_cast<mode_t>(0666 & ~mask);
}

std::string reason_now() { return std::strerror(errno); }

}  // namespace

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool TemporaryFile::create(const std::string& path, std::string& reason) {
  discard();
  const std::size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string name = join_path(folder_of(path), "." + base + ".XXXXXX");
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = reason_now();
    return false;
  }
  m_name = pattern.data();
  if (::fchmod(fd, new_file_mode()) != 0 || (m_stream = ::fdopen(fd, "wb")) == nullptr) {
    reason = reason_now();
    ::close(fd);
    discard();
    return false;
  }
  return true;
}

bool TemporaryFile::write(std::string_view bytes, std::string& reason) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) == bytes.size()) return true;
  reason = reason_now();
  return false;
}

bool TemporaryFile::finish(std::string& reason) {
  const bool synced = std::fflush(m_stream) == 0 && ::fsync(::fileno(m_stream)) == 0;
  const int sync_errno = errno;
  const bool closed = std::fclose(m_stream) == 0;
  m_stream = nullptr;
  if (synced && closed) return true;
  if (!synced) errno = sync_errno;
  reason = reason_now();
  return false;
}

bool TemporaryFile::move_to(const std::string& path, std::string& reason) {
  if (::rename(m_name.c_str(), path.c_str()) != 0) {
    reason = reason_now();
    return false;
  }
  m_name.clear();
  return true;
}

bool TemporaryFile::link_to(const std::string& path, bool& exists, std::string& reason) {
  exists = false;
  if (::link(m_name.c_str(), path.c_str()) == 0) return true;
  exists = errno == EEXIST;
  reason = reason_now();
  return false;
}

void TemporaryFile::discard() {
  if (m_stream != nullptr) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  if (!m_name.empty()) {
    ::unlink(m_name.c_str());
    m_name.clear();
  }
}

namespace {

// The file of `bytes`, finished under a temporary name beside `path`; false with
// `error` set to the path and the system's reason (and no file left).
bool write_whole(TemporaryFile& file, const std::string& path, std::string_view bytes, std::string& error) {
  std::string reason;
  if (file.create(path, reason) && file.write(bytes, reason) && file.finish(reason)) return true;
  file.discard();
  error = path + ": " + reason;
  return false;
}

}  // namespace

bool write_file_replacing(const std::string& path, std::string_view bytes, std::string& error) {
  TemporaryFile file;
  if (!write_whole(file, path, bytes, error)) return false;
  std::string reason;
  if (file.move_to(path, reason)) return true;
  error = path + ": " + reason;
  return false;
}

bool write_file_new(const std::string& path, std::string_view bytes, bool& exists, std::string& error) {
  TemporaryFile file;
  exists = false;
  if (!write_whole(file, path, bytes, error)) return false;
  std::string reason;
  if (file.link_to(path, exists, reason)) return true;
  if (!exists) error = path + ": " + reason;
  return false;
}

std::optional<std::string> NumberedFiles::write(std::string_view bytes, std::string& error) {
  // The file is written once, then linked to the first free name: a folder with many
  // numbered files costs one link() each, not one whole write each.
  TemporaryFile file;
  if (!write_whole(file, join_path(m_folder, m_stem + "-0001." + m_extension), bytes, error)) return std::nullopt;
  for (; m_next_number <= kMaxNumber; ++m_next_number) {
    char name[256];
    std::snprintf(name, sizeof name, "%s-%04d.%s", m_stem.c_str(), m_next_number, m_extension.c_str());
    const std::string path = join_path(m_folder, name);
    bool exists = false;
    std::string reason;
    if (file.link_to(path, exists, reason)) {
      ++m_next_number;
      return path;
    }
    if (!exists) {
      error = path + ": " + reason;
      return std::nullopt;
    }
  }
  error = "every name from " + m_stem + "-0001." + m_extension + " to " + m_stem + "-9999." + m_extension +
          " is taken in " + m_folder;
  return std::nullopt;
}

}  // namespace files
