/*
 * Checks the bytes that draw a CellFrame on a terminal. encode_frame compares a frame with the one
 * before it and is held to exact strings, from a full drawing when there is no earlier frame down
 * to nothing when the two are equal. colour_parameters is checked at two colour depths, and
 * text_frame for turning a pc::CellGrid into such a frame. Positions count from 1, column first in
 * the frame but row first in the escape sequences.
 */
#include "display/terminal/cell_frame.h"

#include <gtest/gtest.h>

#include "display/terminal/screen_frames.h"
#include "pc/graphics_screen.h"

namespace display::terminal {
namespace {

// Four columns by two rows, with text in columns 1 and 2 and the cursor right after it. Building
// both the old and the new frame from this leaves the change under test as their sole difference.
CellFrame small_frame() {
  CellFrame frame(4, 2);
  frame.put_text(1, 1, "ab", 0xAAAAAA);
  frame.cursor_visible = true;
  frame.cursor_column = 3;
  frame.cursor_row = 1;
  return frame;
}

// The colours are set before the screen is cleared, and the cursor is hidden until the end. No
// move precedes showing it again, because writing ab from column 1 already leaves it at column 3,
// where the frame wants it.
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
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(CellFrame&);
    std::string expected;
  };
  // Cell (4, 2) becomes ESC [2;4H, row before column. After a cell is written the cursor has
  // moved, so each such row ends by putting it back at row 1, column 3; a change of the cursor
  // alone needs no hiding first.
  const Case cases[] = {
      {"nothing changed: nothing sent", [](CellFrame&) {}, ""},
      // The colours in force are set with the first cell a frame writes: a signal
      // handler may have reset them since the last frame.
      {"one cell", [](CellFrame& f) { f.at(4, 2).character = U'x'; },
       "\x1b[?25l\x1b[2;4H\x1b[38;2;170;170;170;48;2;0;0;0mx\x1b[1;3H\x1b[?25h"},
      {"a colour, then the pen is kept for the next cell",
       [](CellFrame& f) {
         // Two neighbouring cells in the same colours: one move and one colour sequence must serve
         // both, as the first character carries the cursor on to the second.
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
  // Cells of different sized frames cannot be compared one to one, so the earlier frame is
  // disregarded and the clear sequence must appear.
  EXPECT_NE(encode_frame(&before, after, ColourDepth::true_colour).find("\x1b[2J"), std::string::npos);
}

TEST(ColourParameters, FixedColoursOfA256ColourTerminalComeNearest) {
  struct Case {
    std::uint32_t rgb;
    bool foreground;
    std::string expected;
  };
  // The nearest entry may be in the colour cube or on the grey ramp. For 0xAAAAAA (170) grey 248
  // is 168, closer than the cube's 175. For 0x55FFFF the cube levels are 1, 5 and 5, which gives
  // 16 + 36 + 30 + 5 = 87. Black is 16 and not 0, since users can redefine the first sixteen
  // entries.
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
  // Bright foregrounds start at 90 and backgrounds lie 10 higher, so bright magenta is 95 as a
  // foreground and 105 as a background. The last row is off by one in each channel and must still
  // find 96.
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
  // The byte is unsigned so that codes above 0x7F do not turn negative. The literal is split
  // before A because A is a hex digit and would otherwise be read as part of \xBB.
  for (unsigned char byte : std::string("\xC9\xCD\xBB" "A")) grid.put(byte);
  // The frame is larger than the 80 x 25 grid, and the checks below expect the text at its own
  // column and row, not centred.
  const CellFrame frame = text_frame(grid, 100, 30);
  ASSERT_EQ(frame.columns, 100);
  EXPECT_EQ(frame.at(2, 3).character, U'\u2554');
  EXPECT_EQ(frame.at(3, 3).character, U'\u2550');
  EXPECT_EQ(frame.at(4, 3).character, U'\u2557');
  EXPECT_EQ(frame.at(5, 3).character, U'A');
  EXPECT_EQ(frame.at(5, 3).foreground_rgb, 0xAAAAAAu);
  EXPECT_TRUE(frame.cursor_visible);
  // Four characters put from column 2 leave the cursor at column 6.
  EXPECT_EQ(frame.cursor_column, 6);
  EXPECT_EQ(frame.cursor_row, 3);
}

}  // namespace
}  // namespace display::terminal
