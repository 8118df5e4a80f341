// The pictures the window shows of the PC's two screens, pixel by pixel.
#include "display/window/window_frame.h"

#include <gtest/gtest.h>

#include "display/headless/headless_display.h"
#include "pc/machine.h"

namespace display {
namespace {

// Frame pixels are ARGB with the alpha byte at full, so black is not plain 0.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kGrey = 0xFFAAAAAA;

class FrameTest : public ::testing::Test {
 protected:
  // Must stay declared before the machine, which is built on it and has to be destroyed first.
  HeadlessDisplay m_display{{}, {}};
  pc::Machine m_machine{m_display};
  // Holds the last composed frame; cell() reads it, so compose_frame has to run first.
  WindowFrame m_frame;

  // The 8 x 8 cell at column, row of a text frame, '#' for a lit pixel.
  std::string cell(int column, int row) const {
    std::string drawn;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Columns and rows count from 1, as in gotoxy: cell 3, 2 starts at pixel 16, 8.
        const std::uint32_t pixel = m_frame.at((column - 1) * 8 + x, (row - 1) * 8 + y);
        // Any third colour would be drawn as '.' below and pass for black, so it is caught here.
        EXPECT_TRUE(pixel == kBlack || pixel == kGrey) << std::hex << pixel;
        drawn += pixel == kGrey ? '#' : '.';
      }
      drawn += '\n';
    }
    return drawn;
  }
};

constexpr char kUpperHalfBlock[] =
    "########\n"
    "########\n"
    "########\n"
    "########\n"
    "........\n"
    "........\n"
    "........\n"
    "........\n";
// The cursor fills only the bottom two of the cell's eight pixel rows.
constexpr char kCursor[] =
    "........\n"
    "........\n"
    "........\n"
    "........\n"
    "........\n"
    "........\n"
    "########\n"
    "########\n";
constexpr char kLowerHalfBlock[] =
    "........\n"
    "........\n"
    "........\n"
    "........\n"
    "########\n"
    "########\n"
    "########\n"
    "########\n";

TEST_F(FrameTest, TextModeDrawsTheCellsLightGreyOnBlackWithTheCursorWhenLit) {
  // The two blocks land in columns 3 and 4, which leaves the cursor in column 5.
  m_machine.gotoxy(3, 2);
  m_machine.write("\xDF\xDC");  // upper and lower half blocks; the cursor stands after them

  compose_frame(m_machine.screens(), /*cursor_lit=*/true, m_frame);
  ASSERT_EQ(m_frame.width, 640);
  ASSERT_EQ(m_frame.height, 200);
  EXPECT_EQ(cell(3, 2), kUpperHalfBlock);
  EXPECT_EQ(cell(4, 2), kLowerHalfBlock);
  EXPECT_EQ(cell(5, 2), kCursor);
  EXPECT_EQ(cell(1, 1).find('#'), std::string::npos) << "a blank cell is black";

  // The same screen again in the dark phase: only the cursor may vanish, not the text.
  compose_frame(m_machine.screens(), /*cursor_lit=*/false, m_frame);
  EXPECT_EQ(cell(5, 2).find('#'), std::string::npos) << "the cursor shows in its dark phase";
  EXPECT_EQ(cell(3, 2), kUpperHalfBlock);
}

TEST_F(FrameTest, GraphicsModeShowsTheFourColoursWhereTheyWerePlottedAndNoCursor) {
  std::int16_t driver = 1;
  std::int16_t mode = 1;
  m_machine.initgraph(&driver, &mode, "");
  struct Plot {
    int x, y, colour;
    std::uint32_t argb;
  };
  // Three corners and a middle pixel, using each colour but the background, so swapped axes or an
  // offset would show.
  const Plot plots[] = {
      {0, 0, 1, 0xFF55FFFF}, {319, 0, 2, 0xFFFF55FF}, {0, 199, 3, 0xFFFFFFFF}, {160, 100, 1, 0xFF55FFFF}};
  for (const Plot& p : plots) m_machine.putpixel(p.x, p.y, p.colour);

  // The cursor is asked for on purpose, to show that graphics mode ignores it.
  compose_frame(m_machine.screens(), /*cursor_lit=*/true, m_frame);
  ASSERT_EQ(m_frame.width, 320);
  ASSERT_EQ(m_frame.height, 200);
  for (const Plot& p : plots) {
    SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
    EXPECT_EQ(m_frame.at(p.x, p.y), p.argb);
  }
  int black = 0;
  for (std::uint32_t pixel : m_frame.argb) black += pixel == kBlack;
  // The four plots are at different places, so 64000 - 4 = 63996 pixels must stay black.
  EXPECT_EQ(black, 320 * 200 - 4) << "every other pixel is black: no cursor in graphics mode";
}

}  // namespace
}  // namespace display
