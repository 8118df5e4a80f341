// The views of a film's frames and its manifest, in-process.
#include <gtest/gtest.h>

#include <cmath>

#include "film/film_path.h"
#include "film/manifest.h"

namespace {

using film::frame_view;
using film::View;

// Where a point of the plane falls in a view, as a share of the side from the origin.
double place(double point, double origin, double side) { return (point - origin) / side; }

struct Path {
  View from;
  View to;
  long frames;
};

const Path kPaths[] = {
    {{-2, -2, 4}, {-0.6, 0.2, 0.01}, 12},               // a zoom in
    {{-0.75, 0.1, 1e-6}, {-3, -3, 6}, 40},              // a zoom out
    {{1e3, -7.5, 0.5}, {1e3 + 0.2, -7.4, 1e-9}, 1000},  // far from 0, deep
    {{-1, -1, 2}, {-1, -1, 2}, 5},                      // a still film
    {{-2, -1, 1}, {3, 4, 1}, 6},                        // a pan: no zoom
};

TEST(FrameViews, EndpointsAreTheGivenViewsExactly) {
  for (const Path& path : kPaths) {
    EXPECT_EQ(frame_view(path.from, path.to, 0, path.frames), path.from);
    EXPECT_EQ(frame_view(path.from, path.to, path.frames - 1, path.frames), path.to);
  }
  // A film of one frame is the first view.
  EXPECT_EQ(frame_view(kPaths[0].from, kPaths[0].to, 0, 1), kPaths[0].from);
}

TEST(FrameViews, TheSideChangesByTheSameFactorEveryFrame) {
  for (const Path& path : kPaths) {
    const double factor = std::pow(path.to.side / path.from.side, 1.0 / static_cast<double>(path.frames - 1));
    for (long k = 1; k < path.frames; ++k) {
      const double ratio =
          frame_view(path.from, path.to, k, path.frames).side / frame_view(path.from, path.to, k - 1, path.frames).side;
      EXPECT_NEAR(ratio, factor, 1e-12 * factor) << "frame " << k;
    }
  }
}

TEST(FrameViews, ThePointInTheSamePlaceInBothViewsStaysThere) {
  for (const Path& path : kPaths) {
    if (path.from.side == path.to.side) continue;  // no zoom: no fixed point
    // The point with the same place in both views: (P - o0) / s0 = (P - o1) / s1.
    const double s0 = path.from.side, s1 = path.to.side;
    const double px = (s1 * path.from.origin_x - s0 * path.to.origin_x) / (s1 - s0);
    const double py = (s1 * path.from.origin_y - s0 * path.to.origin_y) / (s1 - s0);
    // Its place, worked out without the rounding of P.
    const double u = (path.from.origin_x - path.to.origin_x) / (s1 - s0);
    const double v = (path.from.origin_y - path.to.origin_y) / (s1 - s0);
    for (long k = 0; k < path.frames; ++k) {
      const View view = frame_view(path.from, path.to, k, path.frames);
      // Within rounding of the view's numbers, as a share of the screen.
      const double tolerance = 1e-13 * (std::fabs(px) + std::fabs(py) + s0) / view.side;
      EXPECT_NEAR(place(px, view.origin_x, view.side), u, tolerance) << "frame " << k;
      EXPECT_NEAR(place(py, view.origin_y, view.side), v, tolerance) << "frame " << k;
    }
  }
}

TEST(FrameViews, WithoutAZoomTheOriginMovesInEqualSteps) {
  const Path& pan = kPaths[4];
  for (long k = 0; k < pan.frames; ++k) {
    const View view = frame_view(pan.from, pan.to, k, pan.frames);
    EXPECT_DOUBLE_EQ(view.origin_x, -2.0 + static_cast<double>(k));
    EXPECT_DOUBLE_EQ(view.origin_y, -1.0 + static_cast<double>(k));
    EXPECT_EQ(view.side, 1.0);
  }
  const Path& still = kPaths[3];
  for (long k = 0; k < still.frames; ++k) EXPECT_EQ(frame_view(still.from, still.to, k, still.frames), still.from);
}

TEST(Manifest, ReadsBackWhatItWrites) {
  film::Manifest manifest;
  manifest.film = "biomorph --formula 1 --from -2,-2,4 --to -1,-1,1 --frames 2 --size 64x48 --fps 30";
  manifest.out = "'a --film b/'";
  manifest.views = {"--origin -2,-2 --side 4", "--origin -1,-1 --side 1"};
  manifest.hashes = {std::string(64, 'a'), ""};
  const std::string text = film::manifest_text(manifest);
  EXPECT_NE(text.find("\nframe-000002.png --origin -1,-1 --side 1 sha256 -\n"), std::string::npos) << text;
  const auto back = film::parse_manifest(text);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->same_film(manifest));
  EXPECT_EQ(back->out, manifest.out);
  EXPECT_EQ(back->hashes, manifest.hashes);
}

TEST(Manifest, RefusesWhatIsNotOne) {
  const char* const kTexts[] = {
      "",                                                                                              // empty
      "frame-000001.png --origin 0,0 --side 1 sha256 -\n",                                             // no command
      "command biomorph --formula 1 --film x/\nframe-000002.png --origin 0,0 --side 1 sha256 -\n",     // out of order
      "command biomorph --formula 1 --film x/\nframe-000001.png --origin 0,0 --side 1 sha256 12ab\n",  // short hash
      "command biomorph --formula 1 --film x/\nframe-000001.png --origin 0,0 --side 1 sha256 -",       // cut short
  };
  for (const char* text : kTexts) EXPECT_FALSE(film::parse_manifest(text)) << text;
}

}  // namespace
