/*
 * Tests the frames of character cells that a terminal is given, both for the text screen and for
 * the graphics screen. Cells in a frame count from 1, while a geometry's left and top count the
 * cells before the picture, so the tests add 1 when going from one to the other. The graphics
 * tests fill a screen, ask for a frame, and mostly call choose_cell_geometry again with the same
 * size and symbols to learn where the picture should lie. They then compare cells with the
 * screen's pixels, or rows read as strings with the labels.
 */
#include "display/terminal/screen_frames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/graphics_screen.h"

namespace display::terminal {
namespace {

// One character goes in for each cell, so index i of the string is column i + 1 of the frame.
// Anything beyond ASCII, such as a block symbol, becomes a single '#': written as UTF-8 it would
// take several bytes and shift the positions that the label test searches for.
std::string row_text(const CellFrame& frame, int row) {
  std::string text;
  for (int column = 1; column <= frame.columns; ++column) {
    const char32_t c = frame.at(column, row).character;
    text.push_back(c < 0x80 ? static_cast<char>(c) : '#');
  }
  return text;
}

// The position is set once, so the text relies on put moving the cursor on after each character.
// The cursor does not stay where it was: a test that cares about it must move it after writing.
void write(pc::CellGrid& grid, int column, int row, const std::string& text) {
  grid.move_cursor(column, row);
  for (char c : text) grid.put(static_cast<std::uint8_t>(c));
}

TEST(TextFrame, TwentyFourRowsFollowTheCursor) {
  pc::CellGrid grid(80, 25);
  for (int row = 1; row <= 25; ++row) write(grid, 1, row, "row " + std::to_string(row));
  struct Case {
    int cursor_row, rows, first_shown;
  };
  // A screen of 25 rows in a frame of 24 has to leave one out. With the cursor on row 24 or above
  // the window starts at row 1, and only row 25 pushes it to row 2. Frames of 25 or more rows
  // start at row 1 wherever the cursor is.
  for (const Case& c : {Case{24, 24, 1}, Case{25, 24, 2}, Case{1, 24, 1}, Case{25, 25, 1}, Case{25, 40, 1}}) {
    SCOPED_TRACE(std::to_string(c.cursor_row) + " in " + std::to_string(c.rows));
    grid.move_cursor(7, c.cursor_row);
    const CellFrame frame = text_frame(grid, 80, c.rows);
    // Seven characters are compared, blanks included, so that "row 2" cannot pass for "row 20" to
    // "row 25".
    EXPECT_EQ(row_text(frame, 1).substr(0, 7), "row " + std::to_string(c.first_shown) + std::string(c.first_shown < 10 ? "  " : " "));
    // With the cursor on row 25 and row 2 shown first, this is 25 - 2 + 1 = 24, the frame's last
    // row.
    EXPECT_EQ(frame.cursor_row, c.cursor_row - c.first_shown + 1);
    EXPECT_EQ(frame.cursor_column, 7);
  }
}

TEST(TooSmallFrame, WrapsAtWordsAtAnyWidth) {
  // The narrowest width, 11, is the length of "characters.", the longest word, so no width here
  // forces a word to be split.
  for (int columns : {79, 40, 20, 12, 11}) {
    SCOPED_TRACE(columns);
    const CellFrame frame = too_small_frame(columns, 20);
    std::string all;
    for (int row = 1; row <= frame.rows; ++row) {
      std::string line = row_text(frame, row);
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
      // erased and skipped below.
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.empty()) continue;
      EXPECT_NE(line.front(), ' ');
      // Lines are joined again by one blank, so a word that was split, lost or repeated by the
      // wrapping shows up in the comparison with the whole message.
      all += (all.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(all, "Please make this window at least 80 x 24 characters. It is " + std::to_string(columns) +
                       " x 20 now; the program goes on when it fits.");
  }
}

TEST(ChooseCellGeometry, LargestCentredAreaOfTheScreensShape) {
  struct Case {
    int columns, rows;
    int left, top, width, height;
    bool exact;
  };
  // Below the exact size the width is about 8/3 of the rows: 24 rows give 64 columns, and (80 -
  // 64) / 2 = 8 are left of them. In 100 x 40 the columns are the limit: 37 rows, 99 columns. From
  // 320 x 100 on, a cell is one pixel wide and two high, and the picture grows no further. The
  // last case has the margins of a 1000 x 500 window: (1000 - 320) / 2 = 340 and (500 - 100) / 2 =
  // 200.
  const Case cases[] = {
      {80, 24, 8, 0, 64, 24, false},     {100, 40, 0, 1, 99, 37, false},  {160, 50, 13, 0, 133, 50, false},
      {200, 60, 20, 0, 160, 60, false},  {320, 100, 0, 0, 320, 100, true}, {400, 120, 40, 10, 320, 100, true},
      {65535, 65535, 340, 200, 320, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    const CellGeometry geometry = choose_cell_geometry(c.columns, c.rows, SymbolSet::quadrants);
    EXPECT_EQ(geometry.left, c.left);
    EXPECT_EQ(geometry.top, c.top);
    EXPECT_EQ(geometry.columns, c.width);
    EXPECT_EQ(geometry.rows, c.height);
    EXPECT_EQ(geometry.exact, c.exact);
  }
}

// Fine patterns that blend into colours they do not have: a one-pixel checkerboard of
// black and white, stripes of cyan and magenta, and white lines on cyan.
void draw_fine_patterns(pc::GraphicsScreen& screen) {
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) {
      int colour = (x + y) % 2 == 0 ? 3 : 0;
      // The later conditions win: the checkerboard keeps the upper left, the stripes the upper
      // right, and the lines take the full width from y = 120 down.
      if (x >= 160) colour = x % 2 == 0 ? 1 : 2;
      if (y >= 120) colour = y % 3 == 0 ? 3 : 1;
      screen.set_pixel(x, y, colour);
    }
  }
}

// A cell colour made by averaging, such as a grey from the checkerboard, is in no pixel and fails
// here.
TEST(GraphicsFrame, EveryCellShowsOnlyColoursOfThePixelsItCovers) {
  pc::GraphicsScreen screen;
  draw_fine_patterns(screen);
  for (SymbolSet symbols : {SymbolSet::half_blocks, SymbolSet::quadrants, SymbolSet::sextants}) {
    for (const auto& [columns, rows] : {std::pair{80, 24}, std::pair{100, 40}, std::pair{200, 60}}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(symbols)) + ": " + std::to_string(columns) + " x " +
                   std::to_string(rows));
      const CellGeometry geometry = choose_cell_geometry(columns, rows, symbols);
      const CellFrame frame = graphics_frame(screen, symbols, columns, rows);
      for (int row = 0; row < geometry.rows; ++row) {
        for (int column = 0; column < geometry.columns; ++column) {
          // The pixels the cell covers, even in part.
          std::set<std::uint32_t> present;
          const int x0 = column * 320 / geometry.columns, x1 = ((column + 1) * 320 + geometry.columns - 1) / geometry.columns;
          // The start is rounded down and the end, which is exclusive, rounded up. With 24 rows,
          // row 0 covers y = 0 to 8 and row 1 covers 8 to 16: pixel row 8 straddles the two cells
          // and counts for both.
          const int y0 = row * 200 / geometry.rows, y1 = ((row + 1) * 200 + geometry.rows - 1) / geometry.rows;
          for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) present.insert(pc::kPaletteRgb[screen.pixel(x, y)]);
          }
          const Cell& cell = frame.at(geometry.left + column + 1, geometry.top + row + 1);
          ASSERT_TRUE(present.count(cell.background_rgb)) << column << ", " << row << ": " << std::hex << cell.background_rgb;
          // A blank draws nothing in its foreground colour, so only the background matters there.
          if (cell.character != U' ') {
            ASSERT_TRUE(present.count(cell.foreground_rgb)) << column << ", " << row << ": " << std::hex << cell.foreground_rgb;
          }
        }
      }
      // Around the picture every cell is written in black.
      for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
          const bool inside = column > geometry.left && column <= geometry.left + geometry.columns &&
                              row > geometry.top && row <= geometry.top + geometry.rows;
          if (!inside) {
            ASSERT_EQ(frame.at(column, row), (Cell{U' ', 0x000000, 0x000000})) << column << ", " << row;
          }
        }
      }
    }
  }
}

// Sextants are asked for, but 330 x 105 has room for 320 x 100 cells, where half blocks give each
// pixel its own half cell. The margins are 5 columns and 2 rows, hence x + 6 and y / 2 + 3.
TEST(GraphicsFrame, HalfBlocksShowEveryPixelExactly) {
  pc::GraphicsScreen screen;
  draw_fine_patterns(screen);
  write(screen.text(), 3, 21, "-2.00 REAL PART   2.00");
  const CellFrame frame = graphics_frame(screen, SymbolSet::sextants, 330, 105);
  EXPECT_FALSE(frame.cursor_visible);
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) {
      const Cell& cell = frame.at(x + 6, y / 2 + 3);
      const bool top_half = cell.character == U'\u2580';
      const bool bottom_half = cell.character == U'\u2584';
      // Even y is a cell's upper half and odd y its lower. The foreground fills just the half that
      // the symbol names; the other half, or both with any other character, shows the background.
      const std::uint32_t shown = (y % 2 == 0 && top_half) || (y % 2 == 1 && bottom_half) ? cell.foreground_rgb
                                                                                           : cell.background_rgb;
      ASSERT_EQ(shown, pc::kPaletteRgb[screen.pixel(x, y)]) << "pixel " << x << ", " << y;
    }
  }
}

TEST(GraphicsFrame, TheBoxIsDrawnOverThePictureInRed) {
  // The top edge, y = 31, falls in the lower half of its cells and the bottom edge, y = 90, in the
  // upper half, so both half blocks are tried with the outline.
  const BoxOutline box{60, 31, 121, 90};
  // Half blocks, a pixel a half cell: each pixel of the outline is red, every other
  // pixel keeps its colour.
  pc::GraphicsScreen screen;
  draw_fine_patterns(screen);
  const CellFrame exact = graphics_frame(screen, SymbolSet::sextants, 330, 105, 0, box);
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) {
      const Cell& cell = exact.at(x + 6, y / 2 + 3);
      const bool top_half = cell.character == U'\u2580';
      const bool bottom_half = cell.character == U'\u2584';
      const std::uint32_t shown = (y % 2 == 0 && top_half) || (y % 2 == 1 && bottom_half) ? cell.foreground_rgb
                                                                                           : cell.background_rgb;
      ASSERT_EQ(shown, box.on_edge(x, y) ? 0xFF0000 : pc::kPaletteRgb[screen.pixel(x, y)]) << x << ", " << y;
    }
  }
  // Coarser cells in 80 x 24 over a cyan screen: the cells that the edge crosses show
  // red in the sub-cells it holds, the others are cyan.
  pc::GraphicsScreen cyan;
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) cyan.set_pixel(x, y, 1);
  }
  for (const SymbolSet symbols : {SymbolSet::half_blocks, SymbolSet::quadrants, SymbolSet::sextants}) {
    SCOPED_TRACE(static_cast<int>(symbols));
    const CellFrame boxed = graphics_frame(cyan, symbols, 80, 24, 0, box);
    const CellGeometry g = choose_cell_geometry(80, 24, symbols);
    // With quadrants the picture is 64 x 24 from column 9, so the box's x = 60 and 121 fall in
    // columns 21 and 33, and y = 31 and 90 in rows 4 and 11.
    const auto cell_column = [&](int x) { return g.left + x * g.columns / pc::kGraphicsWidth + 1; };
    const auto cell_row = [&](int y) { return g.top + y * g.rows / pc::kGraphicsHeight + 1; };
    for (int row = g.top + 1; row <= g.top + g.rows; ++row) {
      for (int column = g.left + 1; column <= g.left + g.columns; ++column) {
        const bool across = column >= cell_column(box.left) && column <= cell_column(box.right);
        const bool down = row >= cell_row(box.top) && row <= cell_row(box.bottom);
        // The ranges keep each edge to the box's own extent; without them its rows and columns
        // would be expected red across the whole picture.
        const bool edge = (across && (row == cell_row(box.top) || row == cell_row(box.bottom))) ||
                          (down && (column == cell_column(box.left) || column == cell_column(box.right)));
        const Cell& cell = boxed.at(column, row);
        if (edge) {
          // Red in part of the cell (a symbol over cyan), or all of it.
          ASSERT_TRUE(cell.foreground_rgb == 0xFF0000 &&
                      (cell.character != U' ' ? cell.background_rgb == 0x55FFFF : cell.background_rgb == 0xFF0000))
              << column << ", " << row;
        } else {
          ASSERT_EQ(cell, (Cell{U' ', 0x55FFFF, 0x55FFFF})) << column << ", " << row;
        }
      }
    }
  }
}

TEST(GraphicsFrame, LabelsStandWhereTheyStandAgainstThePicture) {
  pc::GraphicsScreen screen;
  // The graph frame's labels, the picture between x = 51 and 200.
  pc::CellGrid& text = screen.text();
  write(text, 1, 1, " 2.00");
  const std::string imaginary = "IMAGINARY PART";
  // The 14 characters take rows 3 to 16, with the blank between the words on row 12.
  for (std::size_t i = 0; i < imaginary.size(); ++i) write(text, 1, 3 + static_cast<int>(i), imaginary.substr(i, 1));
  write(text, 1, 19, "-2.00");
  write(text, 1, 21, "-2.00 REAL PART - COMPLEX PLANE   2.00");
  write(text, 14, 23, "Z <- Z^3 + C");
  for (int y = 0; y < 150; ++y) {
    for (int x = 51; x <= 200; ++x) screen.set_pixel(x, y, 3);
  }
  for (const auto& [columns, rows] : {std::pair{80, 24}, std::pair{100, 40}, std::pair{200, 60}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    const CellGeometry geometry = choose_cell_geometry(columns, rows, SymbolSet::quadrants);
    const CellFrame frame = graphics_frame(screen, SymbolSet::quadrants, columns, rows);
    const auto cell_x = [&](int x) { return geometry.left + x * geometry.columns / 320 + 1; };
    // Every letter of the vertical label on a row of its own, in order, evenly spaced:
    // the blank between the words is one step more.
    std::string column_text;
    std::vector<int> letter_rows;
    int picture_top = 0;  // the first row of the picture
    for (int row = 1; row <= rows; ++row) {
      const std::string line = row_text(frame, row);
      const std::size_t letter = line.find_first_of("IMAGNRYPT");
      // The real axis' label holds the same letters and would otherwise be taken for part of the
      // vertical one.
      if (line.find("REAL") != std::string::npos) continue;
      if (letter != std::string::npos && letter < static_cast<std::size_t>(cell_x(51) - 1)) {
        column_text += line[letter];
        letter_rows.push_back(row);
      }
      // Zero means not found yet, as rows count from 1. Pixel 120 lies well inside the white area,
      // away from its edges at 51 and 200.
      if (picture_top == 0 && frame.at(cell_x(120), row).background_rgb == 0xFFFFFF) picture_top = row;
    }
    EXPECT_EQ(column_text, "IMAGINARYPART");
    // The steps below index this list, so a wrong count has to end the test here.
    ASSERT_EQ(letter_rows.size(), 13u);
    const int step = letter_rows[1] - letter_rows[0];
    for (std::size_t i = 1; i < letter_rows.size(); ++i) {
      // Letters 0 to 8 are "IMAGINARY" and letter 9 is the P of "PART", so the double step comes
      // just before it.
      EXPECT_EQ(letter_rows[i] - letter_rows[i - 1], i == 9 ? 2 * step : step) << "letter " << i;
    }
    // " 2.00" ends where it ends on the screen, left of the picture, in the picture's top rows.
    for (int row = 1; row <= picture_top + 2; ++row) {
      const std::string line = row_text(frame, row);
      if (line.find("2.00") == std::string::npos) continue;
      // A character is 8 pixels wide, so five of them end at pixel 40. In 80 x 24 that is column
      // 17, index 16 in the string, which must be the first place after the value.
      EXPECT_EQ(static_cast<int>(line.find("2.00")) + 4, cell_x(40) - 1) << line;
      // Adding a word for each match lets the comparison after the loop require exactly one.
      column_text += "top";
    }
    EXPECT_EQ(column_text, "IMAGINARYPARTtop");
    // The right-hand value of the real axis begins where it begins on the screen, the
    // left-hand one ends where it ends (as the imaginary axis' values do), and the words
    // between keep their centre.
    for (int row = 1; row <= rows; ++row) {
      const std::string line = row_text(frame, row);
      if (line.find("REAL PART") == std::string::npos) continue;
      // On the screen the last "2.00" has 34 characters before it, and 34 * 8 = 272. The search
      // runs from the right since "-2.00" contains the same text.
      EXPECT_EQ(static_cast<int>(line.rfind("2.00")), cell_x(272) - 1) << line;
      EXPECT_EQ(static_cast<int>(line.find("-2.00")) + 5, cell_x(40) - 1) << line;
      const int centre = static_cast<int>(line.find("REAL")) + 12;  // of the 25 characters
      // The middle character of the words is number 18 from 0, whose centre is 18 * 8 + 4 = 148.
      // One column of tolerance allows for rounding pixels to cells.
      EXPECT_NEAR(centre, cell_x(148) - 1, 1) << line;
    }
  }
}

}  // namespace
}  // namespace display::terminal
