// The PC's pace: the cost of a pass taken from the description of the formula or
// method drawn, and a real run of the binary at that pace.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/paced_display.h"
#include "biomorph/plotter.h"
#include "harness.h"
#include "plot/picture.h"
#include "radiolar/plotter.h"
#include "session.h"

namespace {

// The model's figures, in cycles of the 4.77 MHz PC: a product 1,500, a sum 900, a
// sine or hyperbolic sine 11,000, the exponential 8,000, and the modulus, key test and
// loop of every pass 2,200; each pixel beyond its passes 3,700.
constexpr double kCyclesPerUs = 4.77;

// Remembers the picture that started last.
struct StartedPicture : plot::PictureObserver {
  std::optional<plot::PictureInfo> info;
  void picture_starts(const plot::PictureInfo& started) override { info = started; }
  void picture_stands(const plot::PictureInfo&, const pc::GraphicsScreen&) override {}
};

TEST(PcPace, TheCostOfAPassComesFromTheFormulaOrMethodDrawn) {
  struct Case {
    const char* program;
    int method;
    double pass_cycles;
  };
  const Case cases[] = {
      {"biomorph", 1, 6100},  {"biomorph", 2, 16500}, {"biomorph", 3, 16500}, {"biomorph", 4, 9100},
      {"biomorph", 5, 23000}, {"radiolar", 1, 6100},  {"radiolar", 2, 6100},  {"radiolar", 3, 6100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.program << " " << c.method);
    testing_support::BasicHarness<> h("{after-polls 0}q");
    StartedPicture started;
    plot::observe_pictures(&started);
    std::int16_t driver = 1, mode = 1;
    pc::initgraph(&driver, &mode, "");
    int choice = c.method;
    complex origin{-2, -2};
    float side = 4;
    if (std::string(c.program) == "biomorph") biomorph::generator(&choice, &origin, &side);
    else radiolar::generator(&choice, &origin, &side);
    plot::observe_pictures(nullptr);
    ASSERT_TRUE(started.info);
    const app::PcCost cost = app::pc_cost(started.info->pass);
    EXPECT_NEAR(cost.pass_us * kCyclesPerUs, c.pass_cycles, 1e-6);
    EXPECT_NEAR(cost.pixel_us * kCyclesPerUs, 3700, 1e-6);
  }
}

// Seconds that the binary takes to draw `pixels` pixels of a formula at the PC's pace,
// from 15 + 15i with side 1, where every point escapes at its first pass.
double seconds_to_draw(int formula, int pixels) {
  const std::string script =
      "15\n15\n1\ny" + std::to_string(formula) + "\n{after-pixels " + std::to_string(pixels) + "}qn\n";
  const auto start = std::chrono::steady_clock::now();
  const auto r = testing_support::run_session(BIOMORPH_BIN, script, {"--headless", "--pace", "pc"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_status, 0) << r.standard_error;
  return seconds;
}

TEST(PcPace, TheBinaryDrawsAtThePaceOfTheFormulaDrawn) {
  // Each pixel: the PC's time for the pixel and one pass (1 + 6100/3700 or 16500/3700
  // pixel costs); the key stops the drawing after the last one.
  constexpr int kPixels = 300;
  const double cube_seconds = (kPixels - 1) * (3700 + 6100) / kCyclesPerUs / 1e6;         // about 0.61 s
  const double sine_square_seconds = (kPixels - 1) * (3700 + 16500) / kCyclesPerUs / 1e6;  // about 1.27 s
  const double cube = seconds_to_draw(1, kPixels);
  const double sine_square = seconds_to_draw(2, kPixels);
  EXPECT_GE(cube, cube_seconds);
  EXPECT_LT(cube, sine_square_seconds);  // not at the dearer formula's pace
  EXPECT_GE(sine_square, sine_square_seconds);
}

}  // namespace
