// Joining the pieces of one picture (each rendered with --crop or --tile, perhaps on
// another machine) into the whole picture, streamed: one row of each piece is held at a
// time, so memory stays flat whatever the picture's size.
#pragma once

#include <string>
#include <vector>

namespace render {

struct JoinRequest {
  std::string path;                 // the whole picture's file
  std::vector<std::string> pieces;  // the pieces' PNG files, in any order
  bool force = false;
  bool quiet = false;
};

// Checks that the pieces are of one picture (the same text chunks but for Piece and
// Tile) and cover it exactly once, then writes it. Returns the exit status: 0 when the
// file is in place; 2 for pieces that do not make one picture, a piece that cannot be
// read or is cut short, or an output that cannot be taken (nothing is written then);
// 1 when writing fails. Messages, naming the piece at fault, go to standard error.
int join_pieces(const JoinRequest& request, const char* program);

}  // namespace render
