// The fast arithmetic against the exact one over many random regions of the kind the
// programs draw: the share of pixels whose colour differs stays below the figure that
// doc/render.md states. Built once for each program, with that program's plotter.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <vector>

#ifdef RENDER_TEST_RADIOLAR
#include "radiolar/render_rules.h"
#else
#include "biomorph/render_rules.h"
#endif
#include "render/fast_kernel.h"
#include "render/row_pipeline.h"
#include "render/sample_grid.h"

namespace {

// doc/render.md's figure: fewer than 5 differing pixels in a million.
constexpr double kMostDifferingShare = 5e-6;

#ifdef RENDER_TEST_RADIOLAR
const render::Plotter& kPlotter = radiolar::render_rules();
#else
const render::Plotter& kPlotter = biomorph::render_rules();
#endif

std::vector<std::uint8_t> picture(const render::Request& request) {
  std::vector<std::uint8_t> bytes;
  const std::atomic<bool> stop{false};
  std::string error;
  const bool complete = render::compute_rows(
      request, kPlotter, 2,
      [&](int, const std::uint8_t* row) {
        bytes.insert(bytes.end(), row, row + render::PngStream::row_bytes(request.width, render::pixel_format(request)));
        return true;
      },
      stop, error);
  EXPECT_TRUE(complete) << error;
  return bytes;
}

int differing_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 8; shift += 2) count += ((a[i] >> shift) & 3) != ((b[i] >> shift) & 3);
  }
  return count;
}

TEST(FastAgainstExact, DiffersOnlyOnAFewEscapeEdgePixels) {
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> log_side(-2.0, 0.7);  // sides from 0.01 to 5
  std::uniform_real_distribution<double> centre(-2.0, 2.0);
  constexpr int kRegions = 30;
  constexpr int kSize = 150;  // the programs' own size: the increment is not a power of two
  for (int method = 1; method <= kPlotter.methods; ++method) {
    long differing = 0, pixels = 0;
    for (int region = 0; region < kRegions; ++region) {
      render::Request request;
      request.method = method;
      // The side as the exact arithmetic keeps it, so both draw the same region.
      request.side = static_cast<float>(std::pow(10.0, log_side(random)));
      request.origin_x = centre(random) - request.side / 2;
      request.origin_y = centre(random) - request.side / 2;
      request.width = request.height = kSize;
      request.exact = true;
      const auto exact = picture(request);
      request.exact = false;
      const auto fast = picture(request);
      ASSERT_EQ(exact.size(), fast.size());
      differing += differing_pixels(exact, fast);
      pixels += kSize * kSize;
    }
    const double share = static_cast<double>(differing) / static_cast<double>(pixels);
    std::printf("%s %d: %ld of %ld pixels differ (%.2f per million)\n", kPlotter.program, method, differing, pixels,
                share * 1e6);
    EXPECT_LE(share, kMostDifferingShare) << kPlotter.method_option << " " << method;
  }
}

// Every version of the vector code that this processor runs, against the first of them
// (the best): rows of random regions of the kind the programs draw, of every length
// from one sample to a few hundred (so the lanes past a row's end too), and a row across
// the edges of the whole figure. The vector versions (AVX-512, AVX2) do the same
// operations in the same order with SLEEF's functions of the same accuracy, so they
// give every sample the same colour; the baseline one, whose SLEEF functions go without
// fused multiply-adds, may differ on an escape edge, as rarely as the exact arithmetic.
TEST(FastRowVersions, EveryVersionGivesTheColoursOfTheBest) {
  std::vector<render::FastRowTarget> targets;
  for (const render::FastRowTarget target : render::kFastRowTargets) {
    if (render::processor_runs(target)) targets.push_back(target);
  }
  ASSERT_FALSE(targets.empty());
  ASSERT_EQ(targets.front(), render::chosen_fast_row_target());
  struct Row {
    double y;
    std::vector<double> xs;
  };
  std::vector<Row> rows;
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> log_side(-3.0, 0.7);
  std::uniform_real_distribution<double> centre(-2.0, 2.0);
  std::uniform_int_distribution<int> length(1, 700);
  for (int region = 0; region < 200; ++region) {
    const double side = std::pow(10.0, log_side(random));
    const double x0 = centre(random) - side / 2, y0 = centre(random) - side / 2;
    const int count = region < 17 ? region + 1 : length(random);
    for (const double y : {y0, y0 + side / 3, y0 + side}) {
      Row row{y, {}};
      for (int k = 0; k < count; ++k) row.xs.push_back(x0 + side * (k + 1) / count);
      rows.push_back(std::move(row));
    }
  }
  for (const double y : {-1.7, -0.3, 0.05, 0.9}) {
    Row row{y, {}};
    for (int k = 1; k <= 1001; ++k) row.xs.push_back(-2.0 + k * (4.0 / 1001));
    rows.push_back(std::move(row));
  }
  for (int method = 1; method <= kPlotter.methods; ++method) {
    for (std::size_t t = 1; t < targets.size(); ++t) {
      const render::FastRowTarget target = targets[t];
      const render::FastRowFunction function = render::fast_row_function(kPlotter.fast_colours, target);
      ASSERT_NE(function, nullptr) << render::target_name(target);
      long differing = 0, samples = 0;
      for (const Row& row : rows) {
        const render::FastRow fast_row{method, row.xs.data(), static_cast<int>(row.xs.size()), row.y};
        std::vector<std::uint8_t> best(row.xs.size()), colours(row.xs.size());
        render::fast_row_function(kPlotter.fast_colours, targets.front())(fast_row, best.data());
        function(fast_row, colours.data());
        for (std::size_t i = 0; i < row.xs.size(); ++i) differing += best[i] != colours[i];
        samples += static_cast<long>(row.xs.size());
      }
      std::printf("%s %d, %s against %s: %ld of %ld samples differ\n", kPlotter.program, method,
                  render::target_name(target), render::target_name(targets.front()), differing, samples);
      if (target == render::FastRowTarget::baseline) {
        EXPECT_LE(static_cast<double>(differing) / static_cast<double>(samples), kMostDifferingShare);
      } else {
        EXPECT_EQ(differing, 0) << render::target_name(target) << ", method " << method;
      }
    }
  }
}

TEST(FastAgainstExact, ASideTooSmallForDoublePrecisionIsNoticed) {
  render::Request request;
  request.method = 1;
  request.origin_x = 1.0;
  request.origin_y = 1.0;
  request.width = request.height = 64;
  request.side = 1e-14;
  EXPECT_TRUE(render::SampleGrid(request, kPlotter).has_coinciding_samples());
  request.side = 1e-9;
  EXPECT_FALSE(render::SampleGrid(request, kPlotter).has_coinciding_samples());
}

}  // namespace

namespace {

// The exact rule side by side gives each point the bits it gets alone: every colour
// of rows of random regions (rows shorter than the lanes among them) equals the
// point-by-point rule's, and for radiolar's methods 2 and 3 that includes the step
// of escape.
TEST(ExactSideBySide, GivesEveryPointTheColourItHasAlone) {
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> log_side(-3.0, 0.7);
  std::uniform_real_distribution<double> centre(-2.0, 2.0);
  std::uniform_int_distribution<int> length(1, 700);
  for (int method = 1; method <= kPlotter.methods; ++method) {
    int differing = 0, points = 0;
    for (int region = 0; region < 60; ++region) {
      const double side = std::pow(10.0, log_side(random));
      const double x0 = centre(random) - side / 2, y0 = centre(random) - side / 2;
      const int count = region < 5 ? region + 1 : length(random);
      std::vector<double> xs(static_cast<std::size_t>(count));
      for (int k = 0; k < count; ++k) xs[static_cast<std::size_t>(k)] = x0 + side * (k + 1) / count;
      for (const double y : {y0, y0 + side / 3, y0 + side}) {
        std::vector<std::uint8_t> side_by_side(xs.size());
        kPlotter.exact_colours(method, xs.data(), count, y, side_by_side.data());
        for (int k = 0; k < count; ++k) {
          const int alone = kPlotter.exact_colour(method, complex{xs[static_cast<std::size_t>(k)], y}) & 3;
          differing += side_by_side[static_cast<std::size_t>(k)] != alone;
          ++points;
        }
      }
    }
    EXPECT_EQ(differing, 0) << kPlotter.method_option << " " << method << ": of " << points << " points";
  }
}

}  // namespace
