/*
 * Checks how a character grid moves its cursor, wraps and scrolls as bytes are written to it. A
 * table test builds a fresh 25-row grid for each case, may move the cursor first, feeds the output
 * byte by byte, then compares the cursor and the start of one row. The other tests cover
 * scrolling, refused cursor moves and clearing. Columns and rows count from 1.
 */
#include "pc/cell_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  int columns;
  std::string start_at;  // "COL ROW" or empty for 1 1
  std::string output;
  int cursor_column;
  int cursor_row;
  int check_row;          // row whose first characters are checked
  std::string row_starts; // expected beginning of that row
};

TEST(CellGrid, ConsoleOutputRules) {
  const Case cases[] = {
      {"text", 80, "", "abc", 4, 1, 1, "abc "},
      {"line end goes to column 1 of the next row", 80, "", "ab\ncd", 3, 2, 2, "cd "},
      {"carriage return stays on the row", 80, "", "abcd\rX", 2, 1, 1, "Xbcd"},
      {"tab to column 9", 80, "", "a\tb", 10, 1, 1, "a       b"},
      {"tab from a stop to the next", 80, "", "12345678\tb", 18, 1, 1, "12345678        b"},
      {"tab at the end of a 40-column row wraps", 40, "35 1", "\tz", 2, 2, 2, "z"},
      {"last column wraps", 80, "80 1", "ab", 2, 2, 2, "b "},
      {"40-column wrap", 40, "40 3", "xy", 2, 4, 4, "y "},
      {"backspace stops at column 1", 80, "", "a\b\bZ", 2, 1, 1, "Z"},
      {"bell shows nothing", 80, "", "a\ab", 3, 1, 1, "ab "},
      {"line end on the bottom row scrolls", 80, "1 25", "bottom\nnew", 4, 25, 24, "bottom"},
      {"last cell of the bottom row scrolls", 80, "80 25", "Q", 1, 25, 24, "       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::CellGrid grid(c.columns, 25);
    if (!c.start_at.empty()) {
      const int col = std::stoi(c.start_at);
      // The substring begins at the space, which stoi skips, so "35 1" gives column 35 and row 1.
      // Text without a space would make substr throw.
      const int row = std::stoi(c.start_at.substr(c.start_at.find(' ')));
      grid.move_cursor(col, row);
    }
    for (char byte : c.output) grid.put(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(grid.cursor_column(), c.cursor_column);
    EXPECT_EQ(grid.cursor_row(), c.cursor_row);
    std::string row;
    for (std::size_t k = 0; k < c.row_starts.size(); ++k) row.push_back(static_cast<char>(grid.at(static_cast<int>(k) + 1, c.check_row)));
    EXPECT_EQ(row, c.row_starts);
  }
}

TEST(CellGrid, ScrollMovesEveryRowUpAndBlanksTheBottom) {
  pc::CellGrid grid(80, 25);
  grid.move_cursor(80, 25);
  // The wrap comes with this write, not with the next character, so Q has already moved from row
  // 25 to row 24.
  grid.put('Q');  // wraps off the bottom row
  EXPECT_EQ(grid.at(80, 24), 'Q');
  EXPECT_EQ(grid.at(80, 25), ' ');
}

TEST(CellGrid, OffScreenPositionsAreIgnored) {
  pc::CellGrid grid(80, 25);
  grid.move_cursor(10, 5);
  // A refused move must not be clamped either: column 81 would otherwise leave the cursor at 80.
  for (auto [col, row] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}, {-1, -1}}) {
    grid.move_cursor(col, row);
    EXPECT_EQ(grid.cursor_column(), 10);
    EXPECT_EQ(grid.cursor_row(), 5);
  }
  // The upper bounds are inclusive.
  grid.move_cursor(80, 25);
  EXPECT_EQ(grid.cursor_column(), 80);
  EXPECT_EQ(grid.cursor_row(), 25);
}

TEST(CellGrid, ClearBlanksAndHomes) {
  pc::CellGrid grid(40, 25);
  grid.move_cursor(7, 7);
  grid.put('x');
  grid.clear();
  EXPECT_EQ(grid.at(7, 7), ' ');
  EXPECT_EQ(grid.cursor_column(), 1);
  EXPECT_EQ(grid.cursor_row(), 1);
}

}  // namespace
