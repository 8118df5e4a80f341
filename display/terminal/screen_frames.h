// Builds the frames that show the machine's screens in character cells: the 80 x 25
// text screen (through a 24-row view on a 24-row terminal), the notice for a terminal
// too small for it, and the graphics screen, mapped onto as many cells as the terminal
// gives with two of the picture's own colours a cell, and its printed labels as text.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "display/terminal/box_outline.h"
#include "display/terminal/cell_frame.h"
#include "pc/cell_grid.h"
#include "pc/graphics_screen.h"

namespace display::terminal {

inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 24;

// The largest terminal the frames are made for: beyond it the rest stays black, so
// that an absurd size reported by a terminal cannot make frames of gigabytes.
inline constexpr int kMaximumColumns = 1000;
inline constexpr int kMaximumRows = 500;

// The text screen at the top left of a terminal of `columns` x `rows` (at least 80 x 24),
// light grey on black, code page 437 as Unicode, the cursor where the grid's cursor is.
// A terminal with fewer rows than the screen shows the rows that hold the cursor,
// from the top while they fit.
CellFrame text_frame(const pc::CellGrid& grid, int columns, int rows);

// The first of the grid's rows that a terminal of `rows` rows shows.
int first_row_shown(const pc::CellGrid& grid, int rows);

// The notice shown while the terminal is smaller than 80 x 24, wrapped at word
// boundaries at any width.
CellFrame too_small_frame(int columns, int rows);

// The symbols a cell may be drawn with, each a grid of sub-cells of two colours: half
// blocks (1 x 2, in every font, the Linux console's too), quadrants (2 x 2) and
// sextants (2 x 3, where the terminal draws them itself).
enum class SymbolSet { half_blocks, quadrants, sextants };

// Where the graphics screen stands in the terminal, in cells (0-based), and how each
// cell is divided.
struct CellGeometry {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
  int sub_columns = 1;
  int sub_rows = 2;
  bool exact = false;  // one pixel a half cell: the screen's own glyphs stand for the labels
};

// The largest area of a terminal of `columns` x `rows` that keeps the screen's 4:3
// shape for cells `cell_aspect` as wide as tall (0 when unknown: about 1 : 2), centred;
// the exact half-block layout (320 x 100 cells) where it fits.
CellGeometry choose_cell_geometry(int columns, int rows, SymbolSet symbols, double cell_aspect = 0);

// One cell of the mapped picture: each sub-cell, row by row, a bit of `pattern`, shows
// `foreground` where the bit is set and `background` where not (palette indices).
struct MappedCell {
  std::uint8_t pattern = 0;
  std::uint8_t foreground = 0;
  std::uint8_t background = 0;
};

// The graphics screen's pixels mapped onto the cells of `geometry`, row by row. Each
// cell shows at most two colours, both among the pixels it covers, chosen so that as
// many of them as possible show in their own colour. With `text_as_black`, the pixels of
// every text cell that holds a character count as black: the labels are written as text.
std::vector<MappedCell> map_cells(const pc::GraphicsScreen& screen, const CellGeometry& geometry,
                                  bool text_as_black = false);

// The share of the graphics screen's pixels that the mapped cells show in their own
// colour, each pixel judged at its centre (with `text_as_black`, as map_cells sees them).
double own_colour_share(const pc::GraphicsScreen& screen, const CellGeometry& geometry,
                        const std::vector<MappedCell>& cells, bool text_as_black = false);

// The symbol that shows `pattern` for `symbols`.
char32_t cell_symbol(SymbolSet symbols, std::uint8_t pattern);

// The graphics screen in a terminal of `columns` x `rows`: the mapped picture in its
// place, black around it, and every run of printed text written as text at the place
// it has on the screen relative to the picture. The cursor is hidden. With `box`, its
// outline is drawn over the picture in red, in the sub-cells that hold it.
CellFrame graphics_frame(const pc::GraphicsScreen& screen, SymbolSet symbols, int columns, int rows,
                         double cell_aspect = 0, const std::optional<BoxOutline>& box = std::nullopt);

}  // namespace display::terminal
