/*
 * Checks the Radiolar plotter from the inside out: single start values through iterate and colour,
 * then the captions around a picture, then whole pictures against stored images, and last the
 * banner. iterate changes its argument in place and returns a step, and colour needs both results.
 * A Harness must exist before any of the plotter's code runs, since its script supplies the keys
 * that iterate and the generator look for.
 */
#include "radiolar/plotter.h"

#include <gtest/gtest.h>

#include "counting_display.h"
#include "display/screen_images.h"
#include "golden.h"
#include "harness.h"

namespace {

using Harness = testing_support::BasicHarness<testing_support::CountingDisplay>;

// Call it with a Harness already built, as both callers do: the key script and the screen that is
// read afterwards belong to it.
int draw(int method, complex origin, float side) {
  std::int16_t driver = 1, mode = 1;
  pc::initgraph(&driver, &mode, "");
  return radiolar::generator(&method, &origin, &side);
}

TEST(RadiolarIteration, EscapeStepAndColourOfKnownStartValues) {
  struct Case {
    complex start;
    int escape_step;  // 12: never escaped
    int method1, method2, method3;
  };
  const Case cases[] = {
      {{2, 2}, 1, 3, 3, 1},   {{1, 1}, 2, 0, 3, 1},  {{1, 0}, 3, 0, 3, 2},
      {{0, 0}, 7, 0, 2, 3},   {{0, 0.5}, 8, 3, 1, 3}, {{-1, 0}, 9, 0, 1, 4},
      {{0, 0.7}, 10, 3, 0, 0}, {{0.5, 1}, 11, 0, 1, 1}, {{0, 1}, 12, 0, 0, 1},
  };
  Harness h;  // no key ever waits
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start.x << " + " << c.start.y << "i");
    // A copy, because iterate overwrites its argument with the last value reached, which colour
    // then needs.
    complex z = c.start;
    const int i = radiolar::iterate(z);
    EXPECT_EQ(i, c.escape_step);
    // Method 1 gives 3 only if both parts reach 10. From 1 + 0i the values stay real (1.5, 3.875,
    // about 58.7), so the escape at step 3 still gives 0.
    EXPECT_EQ(radiolar::colour(1, z, i), c.method1);
    EXPECT_EQ(radiolar::colour(2, z, i), c.method2);
    EXPECT_EQ(radiolar::colour(3, z, i), c.method3);
  }
  complex first{2, 2};
  radiolar::iterate(first);
  // One step worked by hand: (2 + 2i)^3 = -16 + 16i, and adding the constant 0.5 gives -15.5 +
  // 16i.
  EXPECT_EQ(first.x, -15.5);
  EXPECT_EQ(first.y, 16);
}

TEST(RadiolarIteration, AKeyBeforeTheFirstStepLeavesTheStartValue) {
  Harness h("{after-polls 0}q");
  complex z{12, -0.5};
  const int i = radiolar::iterate(z);
  // An escape at the first step also returns 1, so the step alone does not tell a key from an
  // escape.
  EXPECT_EQ(i, 1);
  EXPECT_EQ(z.x, 12);
  EXPECT_EQ(radiolar::colour(1, z, i), 0);  // only one part reaches 10
  EXPECT_EQ(radiolar::colour(2, z, i), 3);
  EXPECT_EQ(radiolar::colour(3, z, i), 1);
  const complex both{-10, 10};
  // The bound is inclusive and the sign does not matter: -10 and 10 both count as reached.
  EXPECT_EQ(radiolar::colour(1, both, 1), 3);
}

TEST(RadiolarFrame, CaptionOfEachMethod) {
  struct Case {
    const char* name;
    int method;
    complex origin;
    float side;
    // From -10.5 with side 0.5 both real labels, -10.50 and -10.00, take six characters, which
    // pushes the caption from row 23 to 24.
    int first_caption_row;
    const char* method_line;
  };
  const Case cases[] = {
      {"escape of part", 1, {-2, -2}, 4, 23, "         escape of part"},
      {"escape of whole", 2, {-2, -2}, 4, 23, "         escape of whole"},
      {"modulus", 3, {-2, -2}, 4, 23, "         modulus"},
      {"the bottom label row fills 40 columns", 3, {-10.5, 0}, 0.5, 24, "         modulus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h("{after-polls 0}q");
    EXPECT_EQ(draw(c.method, c.origin, c.side), 'q');
    EXPECT_EQ(h.display().pixels(), 0);
    EXPECT_EQ(h.row(c.first_caption_row - 1), std::string(40, ' '));
    EXPECT_EQ(h.row(c.first_caption_row), "  color  Z <- Z^3 + C     by            ");
    const std::string line = c.method_line;
    // The extra character compared is the echo of the key, right after the method's name.
    EXPECT_EQ(h.row(c.first_caption_row + 1).substr(0, line.size() + 1), line + "q");
  }
}

TEST(RadiolarPicture, WholePictureInEachMethod) {
  for (int method = 1; method <= 3; ++method) {
    SCOPED_TRACE(method);
    Harness h("\n");  // Enter: its echo leaves no mark on the picture
    draw(method, {-2, -2}, 4);
    EXPECT_EQ(h.display().pixels(), 22500);
    testing_support::expect_image_matches_golden(display::graphics_image(h.machine().graphics_screen()),
                                                 "radiolar-method-" + std::to_string(method) + ".png");
  }
}

}  // namespace

#include <cstring>

#include "radiolar/radiolar_dialogue.h"

namespace {

TEST(RadiolarBanner, NineLinesWithoutTheBiomorphTitle) {
  const char* banner = radiolar::dialogue().banner;
  // 9 * 62 characters, one line fewer than the Biomorph banner.
  ASSERT_EQ(std::strlen(banner), 558u);
  EXPECT_EQ(std::string(banner + 1 + 7 * 62 + 1, 59), "             you know its serious ....  when its talverimon");
  EXPECT_EQ(std::strstr(banner, "BIOMORPHS"), nullptr);
}

}  // namespace
