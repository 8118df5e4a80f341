// Files made from what the machine shows: snapshots of the screen (its character grid
// as text, and a picture) and the numbered picture files of --save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_writing.h"
#include "pc/display_port.h"
#include "plot/picture.h"

namespace display {

// The grid one row a line, every column kept, code page 437 as UTF-8, then a line
// "cursor COL ROW".
std::string grid_text(const pc::CellGrid& grid);

// Writes NAME.txt (the character grid of the mode in force) and NAME.png (the
// graphics screen in graphics mode, a picture of the text screen in text mode) into
// `folder`, replacing earlier snapshots of that name.
bool write_snapshot(const pc::Screens& screens, const std::string& folder, const std::string& name,
                    std::string& error);

// The PNG of a picture that stands, with the text chunks that say what it shows.
std::vector<std::uint8_t> picture_png(const plot::PictureInfo& info, const pc::GraphicsScreen& screen,
                                      std::string& error);

// Saves every picture as it stands into one folder as PROGRAM-NNNN.png, numbered in
// order from 1 and never replacing a file that is there.
class PictureSaver {
 public:
  PictureSaver(std::string folder, const std::string& program) : m_files(std::move(folder), program, "png") {}
  // Returns the path written, or an empty string with `error` set.
  std::string save(const plot::PictureInfo& info, const pc::GraphicsScreen& screen, std::string& error);

 private:
  files::NumberedFiles m_files;
};

}  // namespace display
