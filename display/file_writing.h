// Writing the program's files so that nothing is ever lost or half written: each file
// is written whole to a temporary file in the same folder and only then moved into
// place, so a failure (a full disk) leaves no file and no earlier file damaged, and
// nothing is written through a symbolic link at the file's name. Numbered files
// (PROGRAM-0001.png, screen-0001.png) claim the first free number without replacing
// anything, even against another program writing into the same folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace display {

// `folder` and `name` joined with one '/'.
std::string join_path(const std::string& folder, const std::string& name);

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

}  // namespace display
