// Where the poster module writes: a hidden folder of its own beside the output, whose
// file (FILE.tif) or tile pyramid (FILE.dzi and FILE_files/) is moved into place when
// complete, so that the name asked for only ever holds a whole poster. The folder is
// removed whatever happens.
#pragma once

#include <string>

#include "render/poster_module.h"

namespace render {

class PosterOutput {
 public:
  PosterOutput() = default;
  PosterOutput(const PosterOutput&) = delete;
  PosterOutput& operator=(const PosterOutput&) = delete;
  ~PosterOutput();

  // Checks that the names are free (a BigTIFF file may be replaced with `replace`;
  // tile folders never are) and makes the hidden folder. False with `error` set.
  bool open(const std::string& path, PosterFormat format, bool replace, std::string& error);
  // What the module is to write: the file's name, or the pyramid's name without .dzi.
  const std::string& target_name() const { return m_target; }
  // Moves what the module wrote into place.
  bool commit(std::string& error);

 private:
  std::string m_path;
  PosterFormat m_format = PosterFormat::bigtiff;
  bool m_replace = false;
  std::string m_folder;  // the hidden folder; empty once removed
  std::string m_target;
};

}  // namespace render
