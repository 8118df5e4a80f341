// The file a render writes: made under a temporary name in the same folder, so that
// the name asked for only ever holds a complete picture. It is moved into place when
// complete and removed when the render stops or fails; an existing file is replaced
// only when that is asked for.
#pragma once

#include <cstdio>
#include <string>

#include "files/file_writing.h"

namespace files {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks `path` (not a folder; not already there unless `replace`, and then only a
  // file or a symbolic link) and makes the temporary file beside it. Returns false
  // with `error` set.
  bool open(const std::string& path, bool replace, std::string& error);

  std::FILE* stream() const { return m_file.stream(); }

  // Flushes, syncs and closes the temporary file, then gives it the final name.
  bool commit(std::string& error);
  // Closes and removes the temporary file (as the destructor does, unless committed).
  void discard() { m_file.discard(); }

 private:
  std::string m_path;
  TemporaryFile m_file;
  bool m_replace = false;
};

}  // namespace files
