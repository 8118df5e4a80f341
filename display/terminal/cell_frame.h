// What the terminal display puts on the terminal, as a grid of character cells with
// colours and a cursor, and the encoding of one frame into the bytes that a terminal
// needs to show it: the whole frame after a clear, or only the cells that changed
// since the frame before. Building the frames from the machine's screens is separate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace display::terminal {

struct Cell {
  char32_t character = U' ';
  std::uint32_t foreground_rgb = 0xAAAAAA;
  std::uint32_t background_rgb = 0x000000;

  bool operator==(const Cell&) const = default;
};

struct CellFrame {
  int columns = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row by row from the top
  bool cursor_visible = false;
  int cursor_column = 1;    // 1-based
  int cursor_row = 1;

  CellFrame() = default;
  CellFrame(int frame_columns, int frame_rows, Cell fill = {})
      : columns(frame_columns), rows(frame_rows), cells(static_cast<std::size_t>(frame_columns * frame_rows), fill) {}
  Cell& at(int column, int row) { return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))]; }
  const Cell& at(int column, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
  // Writes `text` (UTF-8 is not decoded: one byte a cell) from a cell on, clipped at the edge.
  void put_text(int column, int row, const std::string& text, std::uint32_t foreground_rgb);
};

// How colours are written: 24-bit SGR; the 240 fixed colours of a 256-colour terminal
// (its first 16 follow the user's theme, the rest do not, so black stays black); or the
// 16 standard colours, among which the PC's colours all are, as the theme shows them.
enum class ColourDepth { true_colour, fixed_256, sixteen };

// The bytes that change what `previous` shows into `next`. With no previous frame, or
// one of another size, the screen is cleared and every cell written. Nothing is sent
// when nothing changed. Assumes autowrap is off, so the last column never scrolls.
std::string encode_frame(const CellFrame* previous, const CellFrame& next, ColourDepth depth);

// The SGR parameters (without ESC [ and m) that select `rgb` as the foreground or
// background colour.
std::string colour_parameters(std::uint32_t rgb, bool foreground, ColourDepth depth);

}  // namespace display::terminal
