/*
 * Turns a stream of bytes into character cells, held row by row in one vector. put() picks out the
 * control bytes and leaves storing to write_cell() and line ends to new_line(), which scrolls on
 * the bottom row. The observer hears of a written cell or a scroll after the vector has changed,
 * but not of clear(), so whoever mirrors the grid must blank its own copy.
 */
#include "pc/cell_grid.h"

#include <algorithm>

namespace pc {

CellGrid::CellGrid(int columns, int rows)
    : m_columns(columns), m_rows(rows), m_cells(static_cast<std::size_t>(columns * rows), ' ') {}

void CellGrid::clear() {
  std::fill(m_cells.begin(), m_cells.end(), static_cast<std::uint8_t>(' '));
  m_cursor_column = 1;
  m_cursor_row = 1;
}

void CellGrid::move_cursor(int column, int row) {
  if (column < 1 || column > m_columns || row < 1 || row > m_rows) return;
  m_cursor_column = column;
  m_cursor_row = row;
}

void CellGrid::poke(int column, int row, std::uint8_t byte) {
  if (column < 1 || column > m_columns || row < 1 || row > m_rows) return;
  m_cells[static_cast<std::size_t>((row - 1) * m_columns + (column - 1))] = byte;
  if (m_observer != nullptr) m_observer->cell_written(column, row, byte);
}

void CellGrid::new_line() {
  m_cursor_column = 1;
  if (m_cursor_row < m_rows) {
    ++m_cursor_row;
    return;
  }
  // On an 80 x 25 grid cells 80 to 1999 move to 0 to 1919, and the cursor stays on the bottom row.
  std::copy(m_cells.begin() + m_columns, m_cells.end(), m_cells.begin());
  std::fill(m_cells.end() - m_columns, m_cells.end(), static_cast<std::uint8_t>(' '));
  if (m_observer != nullptr) m_observer->scrolled_up();
}

void CellGrid::write_cell(std::uint8_t byte) {
  m_cells[static_cast<std::size_t>((m_cursor_row - 1) * m_columns + (m_cursor_column - 1))] = byte;
  if (m_observer != nullptr) m_observer->cell_written(m_cursor_column, m_cursor_row, byte);
  if (m_cursor_column < m_columns) {
    ++m_cursor_column;
  } else {
    // The wrap is not put off until the next byte: filling the bottom right cell scrolls at once.
    new_line();
  }
}

void CellGrid::put(std::uint8_t byte) {
  switch (byte) {
    case '\n':
      new_line();
      break;
    case '\r':
      m_cursor_column = 1;
      break;
    case '\t':
      // Blanks up to the next stop; a stop past the last column lands on the
      // next row's column 1, which is itself a stop.
      do {
        write_cell(' ');
      } while ((m_cursor_column - 1) % 8 != 0);
      break;
    case '\b':
      if (m_cursor_column > 1) --m_cursor_column;
      break;
    case '\a':
      break;
    default:
      write_cell(byte);
      break;
  }
}

}  // namespace pc
