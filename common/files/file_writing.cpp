#include "files/file_writing.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/temporary_names.h"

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

namespace {

constexpr char kRandomPart[] = "XXXXXX";
constexpr long kUsualNameMax = 255;

// The longest name the folder takes.
std::size_t name_limit(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return static_cast<std::size_t>(limit > 0 ? limit : kUsualNameMax);
}

// The start of the temporary names of `base` in a folder: ".BASE." with BASE cut, at
// a whole UTF-8 character, so that ".BASE.PID.XXXXXX" keeps within `limit`.
std::string temporary_prefix(const std::string& base, std::size_t limit) {
  const std::string pid = std::to_string(::getpid());
  const std::size_t others = 3 + pid.size() + sizeof kRandomPart - 1;
  std::size_t keep = limit > others ? std::min(base.size(), limit - others) : 0;
  while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  std::string prefix = ".";
  prefix.append(base, 0, keep).append(".");
  return prefix;
}

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Removes the temporary files of `prefix` in `folder` left by processes that no longer
// run: "PREFIX" PID "." and six characters of mkstemp's.
void remove_stale(const std::string& folder, const std::string& prefix) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() + sizeof kRandomPart || name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t dot = rest.size() - (sizeof kRandomPart - 1) - 1;
    if (rest[dot] != '.' || !is_digits(rest.substr(0, dot)) || dot > 9) continue;
    const pid_t owner = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
    if (owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;  // its owner still runs
    ::unlink(join_path(folder, std::string(name)).c_str());
  }
  ::closedir(listing);
}

}  // namespace

bool TemporaryFile::create(const std::string& path, std::string& reason) {
  discard();
  const std::size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = folder_of(path);
  const std::string prefix = temporary_prefix(base, name_limit(folder));
  remove_stale(folder, prefix);
  std::string name = join_path(folder, prefix + std::to_string(::getpid()) + "." + kRandomPart);
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  // On the list before the file exists, its pattern filled in where the handlers read
  // it, so that no ending signal (to any thread) can come between.
  m_place = remember_temporary(name);
  char* filled = m_place >= 0 ? temporary_name(m_place) : pattern.data();
  const int fd = ::mkostemp(filled, O_CLOEXEC);
  if (fd < 0) {
    reason = reason_now();
    forget();
    return false;
  }
  m_name = filled;
  // A filesystem without modes (FAT) refuses them; its files have the mount's mode.
  const bool moded = ::fchmod(fd, new_file_mode()) == 0 || errno == EPERM || errno == ENOTSUP || errno == ENOSYS;
  if (!moded || (m_stream = ::fdopen(fd, "wb")) == nullptr) {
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

void TemporaryFile::forget() {
  forget_temporary(m_place);
  m_place = -1;
  m_name.clear();
}

bool TemporaryFile::move_to(const std::string& path, std::string& reason) {
  const EndingSignalsBlocked blocked;
  if (::rename(m_name.c_str(), path.c_str()) != 0) {
    reason = reason_now();
    return false;
  }
  forget();
  return true;
}

bool TemporaryFile::claim(const std::string& path, bool& exists, std::string& reason) {
  exists = false;
  const EndingSignalsBlocked blocked;
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, m_name.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    forget();
    return true;
  }
  // Filesystems that cannot rename without replacing say EINVAL; they take the name
  // created exclusively below.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    exists = errno == EEXIST;
    reason = reason_now();
    return false;
  }
#endif
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_file_mode());
  if (fd < 0) {
    exists = errno == EEXIST;
    reason = reason_now();
    return false;
  }
  ::close(fd);
  // The name is this program's now: the empty file there is replaced by the whole one
  // at once (ending signals wait on this thread meanwhile).
  if (::rename(m_name.c_str(), path.c_str()) != 0) {
    reason = reason_now();
    ::unlink(path.c_str());
    return false;
  }
  forget();
  return true;
}

void TemporaryFile::discard() {
  if (m_stream != nullptr) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  if (!m_name.empty()) {
    ::unlink(m_name.c_str());
    forget();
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
  if (file.claim(path, exists, reason)) return true;
  if (!exists) error = path + ": " + reason;
  return false;
}

std::optional<std::string> NumberedFiles::write(std::string_view bytes, std::string& error) {
  // The file is written once, then given the first free name: a folder with many
  // numbered files costs one rename each, not one whole write each.
  TemporaryFile file;
  if (!write_whole(file, join_path(m_folder, m_stem + "-0001." + m_extension), bytes, error)) return std::nullopt;
  for (; m_next_number <= kMaxNumber; ++m_next_number) {
    char name[256];
    std::snprintf(name, sizeof name, "%s-%04d.%s", m_stem.c_str(), m_next_number, m_extension.c_str());
    const std::string path = join_path(m_folder, name);
    bool exists = false;
    std::string reason;
    if (file.claim(path, exists, reason)) {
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
