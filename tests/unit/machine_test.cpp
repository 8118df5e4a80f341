/*
 * Checks keyboard input, line editing, graphics and program end through the pc functions, with a
 * scripted display in place of a real one. Each test first constructs a Harness, whose script
 * supplies the keys, because the pc functions take no machine argument; the test then reads the
 * screen back through that same Harness. Text is read as cells counted from 1, graphics as pixels
 * counted from 0. An ending program shows up as a ProgramEnd exception, which the tests catch to
 * look at its reason.
 */
#include "pc/machine.h"

#include <gtest/gtest.h>

#include "harness.h"
#include "pc/console.h"
#include "pc/font.h"

namespace {

using testing_support::Harness;

TEST(Keyboard, KbhitNeverTakesTheKey) {
  Harness h("{after-polls 0}k");
  for (int i = 0; i < 3; ++i) EXPECT_NE(pc::kbhit(), 0);
  EXPECT_EQ(pc::getche(), 'k');
  EXPECT_EQ(pc::kbhit(), 0);
  // The arguments are the row, then the first and last column, both included. The k is on the
  // screen because getche echoes the key it takes.
  EXPECT_EQ(h.cells(1, 1, 1), "k");
}

TEST(Keyboard, AFunctionKeyComesAsZeroThenItsScanCode) {
  Harness h("{F1}{Up}a");
  EXPECT_EQ(pc::getch(), 0);
  EXPECT_EQ(pc::getch(), pc::scan::kF1);
  EXPECT_EQ(pc::getch(), 0);
  EXPECT_EQ(pc::getch(), pc::scan::kUp);
  EXPECT_EQ(pc::getch(), 'a');
  EXPECT_EQ(pc::getch(), -1);  // the end of the input
  EXPECT_EQ(h.cells(1, 1, 3), "   ");  // getch does not echo
}

TEST(Keyboard, AfterPollsCountsKeyTestsThatFoundNothing) {
  Harness h("{after-polls 3}z");
  EXPECT_EQ(pc::kbhit(), 0);
  EXPECT_EQ(pc::kbhit(), 0);
  EXPECT_EQ(pc::kbhit(), 0);
  EXPECT_NE(pc::kbhit(), 0);
}

TEST(LineInput, EchoEditingAndEnd) {
  struct Case {
    const char* name;
    const char* script;
    const char* stored;
    const char* row1;  // what the screen shows, first 12 columns
    int cursor_row;    // after the line
  };
  const Case cases[] = {
      {"plain line", "12.5\n", "12.5", "12.5        ", 2},
      {"backspace erases the last character", "123{Bksp}{Bksp}9\n", "19", "19          ", 2},
      {"backspace at the start does nothing", "{Bksp}7\n", "7", "7           ", 2},
      {"control and cursor keys are no text", "a{Esc}{Left}{Tab}b\n", "ab", "ab          ", 2},
      {"the end of input closes a started line", "abc", "abc", "abc         ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(c.script);
    pc::LineBuffer buffer;
    // On success the result is the buffer itself. The last case has no Enter, yet its text is
    // still returned, and the cursor stays on row 1 because no line end was echoed.
    ASSERT_EQ(pc::gets(buffer), buffer);
    EXPECT_STREQ(buffer, c.stored);
    EXPECT_EQ(h.cells(1, 1, 12), c.row1);
    EXPECT_EQ(pc::wherey(), c.cursor_row);
  }
}

TEST(LineInput, NullAtTheEndOfInputLeavesTheBufferAlone) {
  // No key at all comes before the end of input, unlike a started line, which is returned as it
  // stands.
  Harness h("");
  pc::LineBuffer buffer = "previous";
  EXPECT_EQ(pc::gets(buffer), nullptr);
  EXPECT_STREQ(buffer, "previous");
}

TEST(LineInput, KeysPastTheEightiethAreRefused) {
  // The 30 refused keys are consumed, not left for later: Enter after them ends this line, and the
  // second read begins at "next".
  const std::string typed = std::string(80, 'a') + std::string(30, 'b');
  Harness h(typed + "\nnext\n");
  pc::LineBuffer buffer;
  ASSERT_NE(pc::gets(buffer), nullptr);
  EXPECT_EQ(std::string(buffer), std::string(80, 'a'));
  // The 80 echoed characters fill row 1 and wrap; the refused keys never showed.
  EXPECT_EQ(h.cells(2, 1, 1), " ");
  ASSERT_NE(pc::gets(buffer), nullptr);
  EXPECT_STREQ(buffer, "next");
}

TEST(LineInput, BackspaceAcrossAWrappedRow) {
  // 80 characters fill row 1 and put the cursor on row 2; erasing goes back up.
  Harness h(std::string(79, 'x') + "y{Bksp}{Bksp}\n");
  pc::LineBuffer buffer;
  ASSERT_NE(pc::gets(buffer), nullptr);
  // Of the 80 keys typed, the first backspace removes the y in column 80 of row 1 and the second
  // the x in column 79, which leaves 78.
  EXPECT_EQ(std::string(buffer), std::string(78, 'x'));
  EXPECT_EQ(h.cells(1, 78, 80), "x  ");
  EXPECT_EQ(h.cells(2, 1, 1), " ");
}

TEST(Graphics, StartClearsAndTextWrapsAtColumn40) {
  Harness h;
  pc::printf("text screen");
  // The driver is passed by address and carries the outcome back: it is still 1 after a successful
  // start and negative after a failed one.
  std::int16_t driver = 1, mode = 1;
  pc::initgraph(&driver, &mode, "");
  EXPECT_EQ(driver, 1);
  EXPECT_EQ(h.machine().mode(), pc::VideoMode::graphics);
  EXPECT_EQ(pc::wherex(), 1);
  EXPECT_EQ(pc::wherey(), 1);
  // A fills column 40 and wraps at once, so B lands in column 1 of row 2 and the cursor ends at
  // column 2.
  pc::gotoxy(40, 1);
  pc::printf("AB");
  EXPECT_EQ(h.cells(1, 40, 40), "A");
  EXPECT_EQ(h.cells(2, 1, 1), "B");
  EXPECT_EQ(pc::wherex(), 2);
  EXPECT_EQ(pc::wherey(), 2);
  pc::gotoxy(41, 1);  // off the 40-column grid: ignored
  EXPECT_EQ(pc::wherex(), 2);
}

TEST(Graphics, TextIsDrawnAsGlyphsInColourThree) {
  Harness h;
  std::int16_t driver = 1, mode = 1;
  pc::initgraph(&driver, &mode, "");
  pc::gotoxy(3, 2);
  pc::printf("A");
  const pc::Glyph8x8& glyph = pc::kFont8x8['A'];
  const auto& screen = h.machine().graphics_screen();
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      // Each glyph byte is one pixel row with its top bit leftmost, so dx 0 tests 0x80 and dx 7
      // tests 0x01.
      const bool lit = glyph[static_cast<std::size_t>(dy)] & (0x80 >> dx);
      // Cells are 8 pixels square: column 3, row 2 starts at pixel ((3-1)*8, (2-1)*8) = (16, 8).
      EXPECT_EQ(screen.pixel(16 + dx, 8 + dy), lit ? 3 : 0) << dx << "," << dy;
    }
  }
}

TEST(Graphics, ColoursKeepTheirLowTwoBitsAndOffScreenPixelsAreDropped) {
  Harness h;
  std::int16_t driver = 1, mode = 1;
  pc::initgraph(&driver, &mode, "");
  // Colour 4 is binary 100, whose low two bits are 0, and 7 is binary 111, which becomes 3.
  pc::putpixel(0, 0, 4);
  pc::putpixel(1, 0, 2);
  pc::putpixel(319, 199, 7);
  pc::putpixel(320, 0, 3);
  pc::putpixel(-1, 5, 3);
  const auto& screen = h.machine().graphics_screen();
  EXPECT_EQ(screen.pixel(0, 0), 0);
  EXPECT_EQ(screen.pixel(1, 0), 2);
  EXPECT_EQ(screen.pixel(319, 199), 3);
}

TEST(Graphics, EveryCycleStartsAgainOnABlankScreen) {
  Harness h;
  std::int16_t driver = 1, mode = 1;
  for (int cycle = 0; cycle < 3; ++cycle) {
    pc::initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, 1);
    // From the second cycle on, this shows that the pixel and the label of the cycle before are
    // gone.
    EXPECT_EQ(h.painted_pixels(), 0);
    pc::putpixel(100, 100, 3);
    pc::printf("label");
    pc::restorecrtmode();
    EXPECT_EQ(h.machine().mode(), pc::VideoMode::text);
    EXPECT_EQ(h.cells(1, 1, 5), "     ");
    EXPECT_EQ(pc::wherex(), 1);
    EXPECT_EQ(pc::wherey(), 1);
  }
}

// Graphics on a display that cannot show them: the start fails for good, and the
// first pixel writes the library's message after the label and ends the program.
TEST(Graphics, PutpixelWithoutGraphicsWritesTheMessageAndEndsTheProgram) {
  display::HeadlessOptions options;
  options.can_show_graphics = false;
  Harness h("", options);
  std::int16_t driver = 1, mode = 1;
  pc::initgraph(&driver, &mode, "");
  EXPECT_LT(driver, 0);
  EXPECT_EQ(h.machine().mode(), pc::VideoMode::text);
  pc::initgraph(&driver, &mode, "");  // a failed start is final
  EXPECT_LT(driver, 0);
  pc::printf("label");
  try {
    pc::putpixel(51, 149, 3);
    // Reached only if putpixel returns, which would otherwise let the test pass without any
    // exception.
    ADD_FAILURE() << "putpixel returned";
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.reason, pc::EndReason::graphics_not_initialized);
  }
  EXPECT_EQ(h.row(1).substr(0, 5), "label");
  // The message starts on a row of its own, although the cursor stood just after the label on row
  // 1.
  EXPECT_EQ(h.row(2).substr(0, 53), "BGI Error: Graphics not initialized (use 'initgraph')");
  EXPECT_EQ(h.machine().wherex(), 1);
  EXPECT_EQ(h.machine().wherey(), 4);
}

TEST(BreakKey, CtrlCEndsTheProgramBeforeTheKeysTypedAheadOfIt) {
  Harness h("ab{Ctrl-C}cd");
  pc::LineBuffer buffer;
  try {
    pc::gets(buffer);
    ADD_FAILURE() << "gets returned";
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.reason, pc::EndReason::break_key);
  }
  // The a and b were echoed before the break ended the read; the blank third column shows that c
  // never was.
  EXPECT_EQ(h.row(1).substr(0, 3), "ab ");
}

}  // namespace
