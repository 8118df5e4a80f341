#include "display/terminal/cell_frame.h"

#include <gtest/gtest.h>

#include "display/terminal/screen_frames.h"
#include "pc/graphics_screen.h"

namespace display::terminal {
namespace {

CellFrame small_frame() {
  CellFrame frame(4, 2);
  frame.put_text(1, 1, "ab", 0xAAAAAA);
  frame.cursor_visible = true;
  frame.cursor_column = 3;
  frame.cursor_row = 1;
  return frame;
}

TEST(EncodeFrame, FirstFrameClearsThenWritesOnlyNonBlankCells) {
  const CellFrame frame = small_frame();
  EXPECT_EQ(encode_frame(nullptr, frame, ColourDepth::true_colour),
            "\x1b[?25l\x1b[0;38;2;170;170;170;48;2;0;0;0m\x1b[2J"
            "\x1b[1;1Hab"
            "\x1b[?25h");
}

TEST(EncodeFrame, OnlyChangesAreSent) {
  struct Case {
    const char* name;
    void (*change)(CellFrame&);
    std::string expected;
  };
  const Case cases[] = {
      {"nothing changed: nothing sent", [](CellFrame&) {}, ""},
      // The colours in force are set with the first cell a frame writes: a signal
      // handler may have reset them since the last frame.
      {"one cell", [](CellFrame& f) { f.at(4, 2).character = U'x'; },
       "\x1b[?25l\x1b[2;4H\x1b[38;2;170;170;170;48;2;0;0;0mx\x1b[1;3H\x1b[?25h"},
      {"a colour, then the pen is kept for the next cell",
       [](CellFrame& f) {
         f.at(1, 2) = Cell{U'\u2580', 0x55FFFF, 0xFF55FF};
         f.at(2, 2) = Cell{U'\u2580', 0x55FFFF, 0xFF55FF};
       },
       "\x1b[?25l\x1b[2;1H\x1b[38;2;85;255;255;48;2;255;85;255m\u2580\u2580\x1b[1;3H\x1b[?25h"},
      {"the cursor alone", [](CellFrame& f) { f.cursor_column = 1; }, "\x1b[1;1H\x1b[?25h"},
      {"the cursor hidden", [](CellFrame& f) { f.cursor_visible = false; }, "\x1b[?25l"},
      {"control characters never reach the terminal", [](CellFrame& f) { f.at(1, 2).character = 0x1B; },
       "\x1b[?25l\x1b[2;1H\x1b[38;2;170;170;170;48;2;0;0;0m \x1b[1;3H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellFrame before = small_frame();
    CellFrame after = small_frame();
    c.change(after);
    EXPECT_EQ(encode_frame(&before, after, ColourDepth::true_colour), c.expected);
  }
}

TEST(EncodeFrame, AnotherSizeIsDrawnAfresh) {
  const CellFrame before = small_frame();
  CellFrame after(5, 2);
  EXPECT_NE(encode_frame(&before, after, ColourDepth::true_colour).find("\x1b[2J"), std::string::npos);
}

TEST(ColourParameters, FixedColoursOfA256ColourTerminalComeNearest) {
  struct Case {
    std::uint32_t rgb;
    bool foreground;
    std::string expected;
  };
  const Case cases[] = {
      {0x000000, false, "48;5;16"},  {0xAAAAAA, true, "38;5;248"}, {0xFFFFFF, true, "38;5;231"},
      {0x55FFFF, true, "38;5;87"},   {0xFF55FF, false, "48;5;207"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rgb);
    EXPECT_EQ(colour_parameters(c.rgb, c.foreground, ColourDepth::fixed_256), c.expected);
  }
}

TEST(ColourParameters, SixteenColoursHoldThePcColoursExactly) {
  struct Case {
    std::uint32_t rgb;
    bool foreground;
    std::string expected;
  };
  const Case cases[] = {
      {0xAAAAAA, true, "37"}, {0x000000, false, "40"}, {0x55FFFF, true, "96"},
      {0xFF55FF, false, "105"}, {0xFFFFFF, true, "97"}, {0x56FEFE, true, "96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rgb);
    EXPECT_EQ(colour_parameters(c.rgb, c.foreground, ColourDepth::sixteen), c.expected);
  }
}

TEST(TextFrame, ShowsCodePage437AsUnicodeWithTheCursor) {
  pc::CellGrid grid(80, 25);
  grid.move_cursor(2, 3);
  for (unsigned char byte : std::string("\xC9\xCD\xBB" "A")) grid.put(byte);
  const CellFrame frame = text_frame(grid, 100, 30);
  ASSERT_EQ(frame.columns, 100);
  EXPECT_EQ(frame.at(2, 3).character, U'\u2554');
  EXPECT_EQ(frame.at(3, 3).character, U'\u2550');
  EXPECT_EQ(frame.at(4, 3).character, U'\u2557');
  EXPECT_EQ(frame.at(5, 3).character, U'A');
  EXPECT_EQ(frame.at(5, 3).foreground_rgb, 0xAAAAAAu);
  EXPECT_TRUE(frame.cursor_visible);
  EXPECT_EQ(frame.cursor_column, 6);
  EXPECT_EQ(frame.cursor_row, 3);
}

TEST(ChooseCellLayout, FitsTheTerminalAndKeepsTheShape) {
  struct Case {
    int columns, rows;
    bool half_blocks;
    int block_columns, block_rows;
  };
  const Case cases[] = {
      {80, 25, false, 2, 1}, {80, 24, false, 2, 1}, {100, 40, false, 2, 1}, {200, 50, false, 4, 2},
      {319, 100, false, 7, 4}, {280, 75, false, 6, 3}, {320, 100, true, 8, 4}, {400, 120, true, 8, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    const CellLayout layout = choose_cell_layout(c.columns, c.rows);
    EXPECT_EQ(layout.half_blocks, c.half_blocks);
    EXPECT_EQ(layout.block_columns, c.block_columns);
    EXPECT_EQ(layout.block_rows, c.block_rows);
  }
}

// A graphics screen with a little of everything: stripes of every colour and a label.
void draw_test_picture(pc::GraphicsScreen& screen) {
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) screen.set_pixel(x, y, (x / 3 + y / 5 + (x * y) % 7) % 4);
  }
  screen.text().move_cursor(3, 21);
  for (char c : std::string("-2.00 REAL PART   2.00")) screen.text().put(static_cast<std::uint8_t>(c));
}

TEST(GraphicsFrame, HalfBlocksShowEveryPixelExactly) {
  pc::GraphicsScreen screen;
  draw_test_picture(screen);
  const CellFrame frame = graphics_frame(screen, choose_cell_layout(320, 100), SymbolSet::blocks, 330, 105);
  EXPECT_FALSE(frame.cursor_visible);
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) {
      const Cell& cell = frame.at(x + 1, y / 2 + 1);
      const std::uint32_t shown =
          y % 2 == 0 && cell.character == U'\u2580' ? cell.foreground_rgb : cell.background_rgb;
      ASSERT_EQ(shown, pc::kPaletteRgb[screen.pixel(x, y)]) << "pixel " << x << ", " << y;
    }
  }
}

TEST(GraphicsFrame, FittedCellsKeepLabelsAsTextAndFlatColoursExact) {
  pc::GraphicsScreen screen;
  // Flat areas of each colour, 16 x 16 pixels, where the labels are not.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 64; ++x) screen.set_pixel(x, y, x / 16);
  }
  screen.text().move_cursor(3, 21);
  for (char c : std::string("-2.00 REAL PART  X   2.00")) screen.text().put(static_cast<std::uint8_t>(c));
  const CellFrame frame = graphics_frame(screen, choose_cell_layout(80, 25), SymbolSet::blocks, 80, 25);

  auto row_text = [&](int row) {
    std::string text;
    for (int column = 1; column <= frame.columns; ++column) text.push_back(static_cast<char>(frame.at(column, row).character));
    return text;
  };
  // Runs of words are written closely from where they start: column 3 of 40 is cell 5 of 80.
  EXPECT_EQ(row_text(21).substr(4, 18), "-2.00 REAL PART  X");
  EXPECT_EQ(row_text(21).substr(4 + 2 * 21, 4), "2.00");
  EXPECT_EQ(frame.at(5, 21).foreground_rgb, pc::kPaletteRgb[3]);
  // Each 16 x 16 area is 4 x 2 cells, all of its one colour.
  for (int colour = 0; colour < 4; ++colour) {
    SCOPED_TRACE(colour);
    for (int column = colour * 4 + 1; column <= colour * 4 + 4; ++column) {
      for (int row = 1; row <= 2; ++row) {
        const Cell& cell = frame.at(column, row);
        const std::uint32_t shown = cell.character == U' ' ? cell.background_rgb
                                    : cell.character == U'\u2588' ? cell.foreground_rgb
                                                                  : 0x123456;
        EXPECT_EQ(shown, pc::kPaletteRgb[static_cast<std::size_t>(colour)]) << column << ", " << row;
      }
    }
  }
}

TEST(TooSmallFrame, AsksForTheSizeNeeded) {
  const CellFrame frame = too_small_frame(60, 10);
  std::string first;
  for (int column = 1; column <= 60; ++column) first.push_back(static_cast<char>(frame.at(column, 1).character));
  EXPECT_NE(first.find("at least 80 x 25"), std::string::npos) << first;
}

}  // namespace
}  // namespace display::terminal
