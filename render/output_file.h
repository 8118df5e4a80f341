// The file a render writes: made under a temporary name in the same folder, so that
// the name asked for only ever holds a complete picture. It is moved into place when
// complete and removed when the render stops or fails; an existing file is replaced
// only when that is asked for.
#pragma once

#include <cstdio>
#include <string>

namespace render {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary file unless it was committed

  // Checks `path` (not a folder; not already there unless `replace`) and makes the
  // temporary file beside it. Returns false with `error` set.
  bool open(const std::string& path, bool replace, std::string& error);

  std::FILE* stream() const { return m_stream; }
  const std::string& temporary_path() const { return m_temporary; }

  // Flushes, syncs and closes the temporary file, then gives it the final name.
  bool commit(std::string& error);
  // Closes and removes the temporary file.
  void discard();

 private:
  std::string m_path;
  std::string m_temporary;
  std::FILE* m_stream = nullptr;
  bool m_replace = false;
};

}  // namespace render
