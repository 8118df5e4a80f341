/*
 * Runs the Biomorph plotter in-process against a scripted keyboard and a display that counts
 * pixels, then checks what is left on the screen. A test builds a Harness from a key script, draw
 * starts graphics and runs the generator until it returns a key, and the test reads rows, pixels
 * or the pixel count back from the same harness. The script decides how far a picture gets, so a
 * key that waits from the start leaves only the frame. The scan test instead hands plot::scan its
 * own colour function, and the banner test needs no harness.
 */
#include "biomorph/plotter.h"

#include <gtest/gtest.h>

#include <vector>

#include "counting_display.h"
#include "display/screen_images.h"
#include "golden.h"
#include "harness.h"
#include "plot/plot.h"

namespace {

using testing_support::BasicHarness;
using testing_support::CountingDisplay;
using Harness = BasicHarness<CountingDisplay>;

// Starts graphics and draws one picture; returns generator's result.
int draw(Harness& /*bound*/, int formula, complex origin, float side) {
  // The harness parameter is unused, but asking for it means no test here can draw without having
  // built one first.
  std::int16_t driver = 1, mode = 1;
  pc::initgraph(&driver, &mode, "");
  return biomorph::generator(&formula, &origin, &side);
}

// The imaginary labels are origin.y + side at the top and origin.y at the bottom; the real ones
// are origin.x and origin.x + side. For origin -2 - 2i and side 4 that gives 2.00 over -2.00, and
// -2.00 to 2.00.
TEST(BiomorphFrame, LabelsStandWhereTheFrameSaysForEachOrigin) {
  struct Case {
    const char* name;
    complex origin;
    float side;
    const char* row1;
    const char* row19;
    const char* row21;
    // Normally 23. When both real values take six characters, as -15.00 and -13.00 do, the label
    // row fills all 40 columns and the caption lands one row lower, on 24.
    int caption_row;
  };
  const Case cases[] = {
      {"-2 - 2i, side 4", {-2, -2}, 4, " 2.00", "-2.00", "-2.00 REAL PART - COMPLEX PLANE   2.00", 23},
      {"0.5 + 0.5i, side 1", {0.5, 0.5}, 1, " 1.50", " 0.50", " 0.50 REAL PART - COMPLEX PLANE   1.50", 23},
      {"both real values take six characters", {-15, 3}, 2, " 5.00", " 3.00",
       "-15.00 REAL PART - COMPLEX PLANE  -13.00", 24},
      {"the top value takes six characters", {1, -20}, 5, "-15.00", "-20.00",
       " 1.00 REAL PART - COMPLEX PLANE   6.00", 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h("{after-polls 0}q");
    EXPECT_EQ(draw(h, 1, c.origin, c.side), 'q');
    EXPECT_EQ(h.row(1).substr(0, std::string(c.row1).size()), c.row1);
    EXPECT_EQ(h.row(2), std::string(40, ' '));
    const char* letters = "IMAGINARY PART";
    for (int k = 0; k < 14; ++k) {
      // Index 9 is the gap between the two words, so row 12 is not checked.
      if (letters[k] == ' ') continue;
      EXPECT_EQ(h.cells(3 + k, 1, 2), std::string(1, letters[k]) + " ") << "row " << 3 + k;
    }
    EXPECT_EQ(h.row(19).substr(0, std::string(c.row19).size()), c.row19);
    EXPECT_EQ(h.row(21).substr(0, std::string(c.row21).size()), c.row21);
    EXPECT_EQ(h.row(c.caption_row), "             Z <- Z^3 + C               ");
    // Only the 29 characters of the constant are compared, because the echoed key follows them on
    // the same row.
    EXPECT_EQ(h.row(c.caption_row + 1).substr(0, 29), "            C =  0.50 + 0.00i");
    EXPECT_EQ(h.display().pixels(), 0);  // the key was waiting: no pixel
  }
}

// The sign of the imaginary part is printed after a fixed plus, so a negative constant reads "+
// -1.00i".
TEST(BiomorphFrame, CaptionAndConstantLineOfEachFormula) {
  struct Case {
    int formula;
    const char* caption;
    const char* constant;
  };
  const Case cases[] = {
      {1, "             Z <- Z^3 + C", "            C =  0.50 + 0.00i"},
      {2, "        Z <- SIN(Z) + Z^2 + C", "         C =  0.00 + -1.00i"},
      {3, "        Z <- SINH(Z) + Z^2 + C", "         C =  0.00 + -1.00i"},
      {4, "             Z <- Z^5 + C", "            C =  0.50 + -1.00i"},
      {5, "        Z <- SIN(Z) + E^Z + C", "         C =  0.00 + -1.00i"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Harness h("{after-polls 0}q");
    // With this region the bottom labels take 38 columns, so the caption stays on row 23 for each
    // formula.
    draw(h, c.formula, {-2, -2}, 4);
    const std::string caption = c.caption, constant = c.constant;
    EXPECT_EQ(h.row(22), std::string(40, ' '));
    EXPECT_EQ(h.row(23), caption + std::string(40 - caption.size(), ' '));
    // The constant line ends without a line end; getche echoed the key right after it.
    EXPECT_EQ(h.row(24), constant + "q" + std::string(39 - constant.size(), ' '));
    EXPECT_EQ(pc::wherey(), 24);
    // Columns count from 1 and the echo takes one more: after the 29 characters of formula 1 the
    // key stands in column 30 and the cursor in 31.
    EXPECT_EQ(pc::wherex(), static_cast<int>(constant.size()) + 2);
  }
}

TEST(BiomorphScan, PixelsRunFromTheBottomRowOneIncrementInsideTheOrigin) {
  Harness h;
  std::int16_t driver = 1, mode = 1;
  pc::initgraph(&driver, &mode, "");
  const float increment = plot::increment_per_count(4.0f);
  // 4/150 rounds up when stored as a float. That small excess, added up over 150 steps, is why the
  // last start value lies beyond 2 + 2i.
  EXPECT_GT(static_cast<double>(increment), 4.0 / 150.0);
  EXPECT_EQ(increment, static_cast<float>(4.0 / 150.0));
  std::vector<complex> starts;
  plot::scan({-2, -2}, increment, [&](complex& z) {
    // The value is stored before the colour is worked out, so the n-th pixel gets colour n % 4 and
    // a pixel's colour tells its place in the order.
    starts.push_back(z);
    return static_cast<int>(starts.size() % 4);
  }, {});
  // 150 columns by 150 rows.
  ASSERT_EQ(starts.size(), 22500u);
  EXPECT_EQ(starts.front().x, -2 + static_cast<double>(increment));
  EXPECT_EQ(starts.front().y, -2 + static_cast<double>(increment));
  // The product and the subtraction are done in long double and rounded to double once; rounding
  // in between could miss the exact equality.
  EXPECT_EQ(starts.back().x, static_cast<double>(150 * static_cast<long double>(increment) - 2));
  EXPECT_GT(starts.back().x, 2.0);  // a hair beyond 2 + 2i
  EXPECT_GT(starts.back().y, 2.0);
  const auto& screen = h.machine().graphics_screen();
  EXPECT_EQ(screen.pixel(51, 149), 1);   // the first pixel plotted
  EXPECT_EQ(screen.pixel(52, 149), 2);   // then along the bottom row
  // The second row starts with pixel 151, one screen row higher, since y grows downwards on the
  // screen.
  EXPECT_EQ(screen.pixel(51, 148), 151 % 4);
  EXPECT_EQ(screen.pixel(200, 0), 22500 % 4);  // the last one, top right
  // The plot takes screen columns 51 to 200; the columns on either side must stay untouched over
  // the full height.
  for (int y = 0; y < 200; ++y) {
    EXPECT_EQ(screen.pixel(50, y), 0);
    EXPECT_EQ(screen.pixel(201, y), 0);
  }
}

TEST(BiomorphScan, AKeyStopsTheDrawingAtARowAPixelOrAPass) {
  struct Case {
    const char* name;
    const char* script;
    int pixels;
  };
  // Key tests of one picture with a waiting key after N polls that found nothing:
  // before row 1, before pixel 1, before each pass of pixel 1...
  const Case cases[] = {
      {"waiting before the first row", "{after-polls 0}q", 0},
      {"arriving before the first pixel", "{after-polls 1}q", 0},
      {"arriving at the first pass of the first pixel: it is still plotted", "{after-polls 2}q", 1},
      {"arriving after 10 pixels", "{after-pixels 10}q", 10},
      {"arriving after a whole row: the next row's test stops", "{after-pixels 150}q", 150},
      {"arriving after the last pixel", "{after-pixels 22500}q", 22500},
      {"an undisturbed picture waits for the key", "q", 22500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(c.script);
    // The generator returns the key both when it cut the picture short and when it came after the
    // last pixel.
    EXPECT_EQ(draw(h, 1, {-2, -2}, 4), 'q');
    EXPECT_EQ(h.display().pixels(), c.pixels);
  }
}

TEST(BiomorphScan, AKeyDuringAPassColoursThePixelFromThePassesDone) {
  // Origin 9.5 + 9.5i, side 1: every start value has both parts at or above 9.5. With
  // no pass done the pixel is 0 (parts below 10); the first pixel's start
  // (9.5067, 9.5067) escapes at once with both parts beyond 10, colour 3.
  for (auto [polls, colour] : {std::pair{2, 0}, std::pair{3, 3}}) {
    // The tests before the row and before the pixel use up two empty polls. With 2 the key is
    // found before the first pass, with 3 only after one pass is done.
    SCOPED_TRACE(polls);
    Harness h("{after-polls " + std::to_string(polls) + "}q");
    draw(h, 1, {9.5, 9.5}, 1);
    // The interrupted pixel is still plotted, and the waiting key then stops the scan before a
    // second one.
    EXPECT_EQ(h.display().pixels(), 1);
    EXPECT_EQ(h.machine().graphics_screen().pixel(51, 149), colour);
  }
}

TEST(BiomorphPicture, WholePicturesOfAllFiveFormulas) {
  struct Case {
    int formula;
    complex origin;
    float side;
  };
  const Case cases[] = {
      {1, {-2, -2}, 4}, {2, {-3, -3}, 6}, {3, {-3, -3}, 6}, {4, {-1.5, -1.5}, 3}, {5, {-4, -4}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Harness h("\n");  // Enter: its echo leaves no mark on the picture
    draw(h, c.formula, c.origin, c.side);
    // Shows that the script's key did not cut the picture short, before the image is compared.
    EXPECT_EQ(h.display().pixels(), 22500);
    testing_support::expect_image_matches_golden(display::graphics_image(h.machine().graphics_screen()),
                                                 "biomorph-formula-" + std::to_string(c.formula) + ".png");
  }
}

}  // namespace

#include <cstring>

#include "biomorph/biomorph_dialogue.h"

namespace {

// The length is 10 * (1 + 61) = 620: the line end comes before each line, and none follows the
// last.
TEST(BiomorphBanner, SixHundredTwentyCharactersOfBoxAndText) {
  const char* banner = biomorph::dialogue().banner;
  ASSERT_EQ(std::strlen(banner), 620u);
  EXPECT_EQ(banner[0], '\n');
  // Ten lines of 61 characters, each after a line end.
  for (int line = 0; line < 10; ++line) {
    const char* start = banner + 1 + line * 62;
    // strcspn also stops at the terminating zero, which is what ends the tenth line.
    EXPECT_EQ(std::strcspn(start, "\n"), 61u) << "line " << line + 1;
    // The edge bytes are above 0x7F, so as plain char they could be negative and never equal the
    // constants below.
    const unsigned char first = static_cast<unsigned char>(start[0]), last = static_cast<unsigned char>(start[60]);
    EXPECT_EQ(first, line == 0 ? 0xC9 : line == 9 ? 0xC8 : 0xBA);
    EXPECT_EQ(last, line == 0 ? 0xBB : line == 9 ? 0xBC : 0xBA);
  }
  // This is the ninth line: 8 * 62 skips eight lines, the further 1 skips the left edge, and 59 is
  // 61 without the two edges.
  EXPECT_EQ(std::string(banner + 1 + 8 * 62 + 1, 59), "             you know its serious ....  when its talverimon");
}

}  // namespace
