// Pieces of one picture: a rectangle of the whole picture's pixels that one command
// renders on its own (on another machine, say), and the check that a set of pieces
// makes the whole picture exactly once before they are joined.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace render {

// A rectangle of pixels in the whole picture, x from the left and y from the top.
struct Piece {
  long x = 0;
  long y = 0;
  long width = 0;
  long height = 0;

  bool operator==(const Piece&) const = default;
};

// "X,Y,W,H": the text of --crop and of a piece's Piece chunk.
std::string piece_text(const Piece& piece);
std::optional<Piece> parse_piece(const std::string& text);

// The I-th of N bands of rows (I from 1, at the top), as even as whole rows allow.
struct Tile {
  long index = 0;
  long count = 0;
};
// "I/N"
std::optional<Tile> parse_tile(const std::string& text);
std::string tile_text(const Tile& tile);
Piece tile_piece(const Tile& tile, long width, long height);

// The message when `piece` does not lie inside a width x height picture, or is empty.
std::string check_piece(const Piece& piece, long width, long height);

// The message naming what is wrong when `pieces` do not cover a width x height picture
// exactly once (a gap, an overlap or a piece outside it), or an empty string. `names`
// are the pieces' names for the message, in the same order.
std::string check_coverage(const std::vector<Piece>& pieces, const std::vector<std::string>& names, long width,
                           long height);

}  // namespace render
