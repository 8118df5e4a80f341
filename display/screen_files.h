// Files made from what the machine shows: snapshots of the screen (its character grid
// as text, and a picture) and the numbered picture files of --save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace display {

// The grid one row a line, every column kept, code page 437 as UTF-8, then a line
// "cursor COL ROW".
std::string grid_text(const pc::CellGrid& grid);

// Writes NAME.txt (the character grid of the mode in force) and NAME.png (the
// graphics screen in graphics mode, a picture of the text screen in text mode) into
// `folder`, replacing earlier snapshots of that name.
bool write_snapshot(const pc::Machine& machine, const std::string& folder, const std::string& name,
                    std::string& error);

// Whether `name` may name a snapshot: letters, digits, '-', '_' and '.', not starting
// with '.', so that it always names a file inside the folder.
bool is_valid_snapshot_name(const std::string& name);

// The picture file of a standing picture: the graphics screen with the text chunks that
// say what it shows (Software, Title, Method, Origin, Side). No bytes, with `error`
// set, when encoding fails.
std::vector<std::uint8_t> encode_picture(const pc::GraphicsScreen& screen, const pc::PictureInfo& info,
                                         std::string& error);

// Saves every picture as it stands into one folder as PROGRAM-NNNN.png, numbered in
// order from 1 and never replacing a file that is there.
class PictureSaver {
 public:
  explicit PictureSaver(std::string folder) : m_folder(std::move(folder)) {}
  // Returns the path written, or an empty string with `error` set.
  std::string save(const pc::GraphicsScreen& screen, const pc::PictureInfo& info, std::string& error);

 private:
  std::string m_folder;
  int m_next_number = 1;
};

}  // namespace display
