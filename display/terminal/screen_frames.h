// Builds the frames that show the machine's screens in character cells: the 80 x 25
// text screen, the notice for a terminal too small for it, and the graphics screen,
// either exactly (one pixel wide, two pixels tall a cell, in half blocks) or fitted
// to fewer cells through libchafa with the printed labels kept as text.
#pragma once

#include "display/terminal/cell_frame.h"
#include "pc/cell_grid.h"
#include "pc/graphics_screen.h"

namespace display::terminal {

inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 25;

// The text screen at the top left of a terminal of `columns` x `rows` (at least 80 x 25),
// light grey on black, code page 437 as Unicode, the cursor where the grid's cursor is.
CellFrame text_frame(const pc::CellGrid& grid, int columns, int rows);

// The notice shown while the terminal is smaller than 80 x 25.
CellFrame too_small_frame(int columns, int rows);

// How the graphics screen maps to character cells: each cell of its 40 x 25 text grid
// becomes `block_columns` x `block_rows` terminal cells.
struct CellLayout {
  bool half_blocks = false;  // exact: 8 x 4 cells a text cell, two pixels a cell
  int block_columns = 2;
  int block_rows = 1;
  int columns() const { return pc::kGraphicsTextColumns * block_columns; }
  int rows() const { return pc::kGraphicsTextRows * block_rows; }
};

// The largest layout that fits `columns` x `rows` and keeps the picture's shape
// (a text cell about twice as wide in terminal cells as it is tall); exact half blocks
// when the terminal has 320 x 100 cells. Needs at least 40 x 25.
CellLayout choose_cell_layout(int columns, int rows);

// Symbols the fitted picture may use. The Linux console's font has only a few block
// characters; other terminals have the quadrants too.
enum class SymbolSet { blocks, console };

// The graphics screen in cells, by `layout`, at the top left of a terminal of
// `columns` x `rows`. The cursor is hidden.
CellFrame graphics_frame(const pc::GraphicsScreen& screen, const CellLayout& layout, SymbolSet symbols, int columns,
                     int rows);

}  // namespace display::terminal
