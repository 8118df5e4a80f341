// A grid of character cells with one cursor, and the console's output rules:
// line end, carriage return, tab stops every 8 columns, wrap after the last column
// and scroll on the bottom row. The text screen is one of 80 x 25; the graphics
// screen keeps one of 40 x 25 beside its pixels. Positions are 1-based.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// Told of every cell written and every scroll, in order, so that a graphics
// screen can draw each glyph into its pixels before they move.
class CellObserver {
 public:
  virtual ~CellObserver() = default;
  virtual void cell_written(int column, int row, std::uint8_t byte) = 0;
  virtual void scrolled_up() = 0;
};

class CellGrid {
 public:
  CellGrid(int columns, int rows);

  int columns() const { return m_columns; }
  int rows() const { return m_rows; }
  // The byte in a cell; column 1..columns(), row 1..rows().
  std::uint8_t at(int column, int row) const {
    return m_cells[static_cast<std::size_t>((row - 1) * m_columns + (column - 1))];
  }
  int cursor_column() const { return m_cursor_column; }
  int cursor_row() const { return m_cursor_row; }

  // Blanks every cell and puts the cursor at column 1, row 1.
  void clear();
  // Moves the cursor; a position off the grid is ignored and the cursor stays.
  void move_cursor(int column, int row);

  // Shows `byte` in one cell without moving the cursor (used to erase an echoed key).
  void poke(int column, int row, std::uint8_t byte);

  void set_observer(CellObserver* observer) { m_observer = observer; }

  // Writes one byte by the console rules. "\n" ends the line, "\r" returns to
  // column 1, a tab writes blanks up to the next tab stop (columns 9, 17, ...),
  // a backspace moves one column left (not past column 1), a bell does nothing,
  // and every other byte is shown in the cell at the cursor.
  void put(std::uint8_t byte);

 private:
  void new_line();
  void write_cell(std::uint8_t byte);

  int m_columns;
  int m_rows;
  std::vector<std::uint8_t> m_cells;
  int m_cursor_column = 1;
  int m_cursor_row = 1;
  CellObserver* m_observer = nullptr;
};

}  // namespace pc
