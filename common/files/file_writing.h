// Writing the program's files so that nothing is ever lost or half written: each file
// is written whole to a temporary file in the same folder and only then moved into
// place, so a failure (a full disk) leaves no file and no earlier file damaged, and
// nothing is written through a symbolic link at the file's name. Numbered files
// (PROGRAM-0001.png, screen-0001.png) claim the first free number without replacing
// anything, even against another program writing into the same folder.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// `folder` and `name` joined with one '/'.
std::string join_path(const std::string& folder, const std::string& name);
// The folder that `path` names a file in ("." for a bare name).
std::string folder_of(const std::string& path);

// A file written under a temporary name in the folder of the name it is to have, and
// given that name only when complete; it is removed if it never gets there, also by the
// signals that end the process. The temporary name, .NAME.PID.XXXXXX (NAME shortened to
// keep within the folder's longest name), says whose it is: one left by a process that
// no longer runs (killed by SIGKILL) is removed when the same name is written again.
// Failures give the system's reason alone, for the caller to say whose file it was.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { discard(); }

  // Makes the empty temporary file beside `path`, with an ordinary new file's mode.
  bool create(const std::string& path, std::string& reason);
  std::FILE* stream() const { return m_stream; }
  // Writes all of `bytes` (the file must be open).
  bool write(std::string_view bytes, std::string& reason);
  // Flushes, syncs and closes the file; then it may be given its name.
  bool finish(std::string& reason);
  // Gives the finished file the name `path`, replacing whatever is there (a symbolic
  // link there is replaced, not followed). It is no longer temporary then.
  bool move_to(const std::string& path, std::string& reason);
  // Gives the finished file the name `path` only when nothing is there, not even a
  // dangling symbolic link (`exists` is set then, and it stays temporary). On
  // filesystems without hard links too (FAT, exFAT, SMB): rename without replacing
  // where the filesystem has it, else the name is claimed by creating it exclusively.
  bool claim(const std::string& path, bool& exists, std::string& reason);
  // Closes the file if open and removes the temporary name.
  void discard();

 private:
  void forget();

  std::string m_name;
  std::FILE* m_stream = nullptr;
  int m_place = -1;  // on the list of names the ending signals remove
};

// Writes `bytes` as `path`, replacing a file of that name (a symbolic link there is
// replaced by the file, not followed). False with `error` set to the path and the
// system's reason when it fails.
bool write_file_replacing(const std::string& path, std::string_view bytes, std::string& error);

// Writes `bytes` as `path` only when no file of that name is there. Returns false with
// `exists` set when one is, or with `error` set when the write fails.
bool write_file_new(const std::string& path, std::string_view bytes, bool& exists, std::string& error);

// Names of the form STEM-NNNN.EXTENSION in one folder, numbered from 1, never replacing
// a file that is there: numbering goes on past it.
class NumberedFiles {
 public:
  NumberedFiles(std::string folder, std::string stem, std::string extension)
      : m_folder(std::move(folder)), m_stem(std::move(stem)), m_extension(std::move(extension)) {}

  // Writes `bytes` under the next free number; returns the path, or nothing with
  // `error` set (the system's reason, or every number up to 9999 taken).
  std::optional<std::string> write(std::string_view bytes, std::string& error);

 private:
  std::string m_folder;
  std::string m_stem;
  std::string m_extension;
  int m_next_number = 1;
};

}  // namespace files
