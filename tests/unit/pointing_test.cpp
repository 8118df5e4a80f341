// Pointer actions on a standing picture and the keys they type, read back through the
// program's own number reading.
#include "explore/pointing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pc/numbers.h"
#include "plot/plot.h"

namespace {

using explore::Action;
using explore::Point;
using explore::View;

const explore::Limits kBiomorph{-21.0, 21.0, 40.0f, "biomorph", "formula"};
const explore::Limits kRadiolar{-11.0, 11.0, 20.0f, "radiolar", "method"};

// The answers that `keys` give to the dialogue, split at Enter, the way it reads them.
struct Answers {
  std::string leave, again, real, imaginary, side, confirm_and_choice;
};
Answers answers_of(const std::string& keys) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : keys) {
    if (c == '\r') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  EXPECT_TRUE(part.empty()) << "keys end with Enter";
  EXPECT_EQ(parts.size(), 6u);
  parts.resize(6);
  return {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
}

// The view that the program reads from `keys`.
View read_back(const std::string& keys) {
  const Answers a = answers_of(keys);
  EXPECT_EQ(a.leave, "");
  EXPECT_EQ(a.again, "y");
  EXPECT_EQ(a.confirm_and_choice.substr(0, 1), "y");
  return {pc::atof(a.real.c_str()), pc::atof(a.imaginary.c_str()), static_cast<float>(pc::atof(a.side.c_str())),
          static_cast<int>(pc::atol(a.confirm_and_choice.c_str() + 1))};
}

// Screen pixels of the picture: column 51 is its left edge, row 150 its bottom edge.
Point at(double column, double row) { return {51 + column, row}; }

TEST(Pointing, ActionsTypeTheViewTheyPickWithinHalfAPixel) {
  const View start{-2, -2, 4, 1};
  const double inc = 4.0 / 150;
  struct Case {
    const char* name;
    Action action;
    double x, y, side;  // the view wanted, before the typing rounds it
  };
  const Case cases[] = {
      // The box from column 30 to 60, rows 90 to 120: the square 30 pixels a side whose
      // lower-left corner is (30, 120), 30 rows up from the bottom.
      {"box", Action::box(at(30, 90), at(60, 120)), -2 + 30 * inc, -2 + 30 * inc, 30 * inc},
      // A box drawn the other way, taller than wide: the square of its height.
      {"box upwards", Action::box(at(70, 40), at(60, 10)), -2 + 60 * inc, -2 + 110 * inc, 30 * inc},
      // Off the picture on the right and below: clipped to its edges.
      {"box clipped", Action::box(at(100, 100), at(400, 400)), -2 + 100 * inc, -2, 50 * inc},
      {"click", Action::click(at(100, 50)), -2 + 100 * inc - 2, -2 + 100 * inc - 2, 4},
      {"tiny box is a click", Action::box(at(100, 50), at(101, 51)), -2 + 101 * inc - 2,
       -2 + 99 * inc - 2, 4},
      {"wheel in", Action::wheel(at(75, 75), true), -1, -1, 2},
      {"wheel out at the corner", Action::wheel(at(0, 150), false), -2, -2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string keys = explore::keys_for(start, c.action, kBiomorph);
    const View read = read_back(keys);
    const double read_inc = plot::increment_per_count(read.side);
    EXPECT_EQ(read.choice, 1);
    EXPECT_NEAR(read.side, c.side, read_inc / 2 + 1e-6);
    EXPECT_NEAR(read.x, c.x, read_inc / 2);
    EXPECT_NEAR(read.y, c.y, read_inc / 2);
    EXPECT_EQ(explore::view_after(start, c.action, kBiomorph), read) << "view_after is what is typed";
  }
}

TEST(Pointing, NumbersAreTheShortestThatFit) {
  struct Case {
    View view;
    const char* keys;
  };
  const Case cases[] = {
      {{-2, -2, 4, 1}, "\ry\r-2\r-2\r4\ry1\r"},
      {{-1, -1, 2, 3}, "\ry\r-1\r-1\r2\ry3\r"},
      // Half a pixel of a side of 4/150 is 0.000089: four decimals are enough, three
      // are not.
      {{-1.2345678, 0.5123456, 4.0f / 150, 2}, "\ry\r-1.2346\r.5123\r.0267\ry2\r"},
      {{1e-7, -3e-9, 1e-6f, 5}, "\ry\r1e-7\r-3e-9\r1e-6\ry5\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(explore::keys_for_view(c.view, kBiomorph), c.keys);
}

TEST(Pointing, ViewsAreClampedToWhatTheProgramAccepts) {
  // Zooming out past the largest side and the origin's range: each program's own.
  const View wide = explore::view_after({-20, -20, 32, 2}, Action::wheel(at(149, 0), false), kBiomorph);
  EXPECT_EQ(wide.side, 40.0f);
  EXPECT_GT(wide.x, -21.0);
  EXPECT_GT(wide.y, -21.0);
  const std::string keys = explore::keys_for_view({-50, 50, 100, 1}, kRadiolar);
  const View read = read_back(keys);
  EXPECT_GT(read.x, -11.0);
  EXPECT_LT(read.y, 11.0);
  EXPECT_EQ(read.side, 20.0f);
  EXPECT_EQ(answers_of(keys).real, "-10.99") << "a clamped part stays within half a pixel of the limit";

  // Zooming in past what the arithmetic tells apart: the smallest side it does, whose
  // increment still moves the origin's parts from one pixel to the next.
  const View deep{1.5, -0.25, 1e-12f, 1};
  const View in = explore::view_after(deep, Action::wheel(at(75, 75), true), kBiomorph);
  const float least = explore::smallest_side(in.x, in.y);
  EXPECT_GE(in.side, least);
  for (const View& v : {in, explore::view_after(in, Action::wheel(at(10, 10), true), kBiomorph)}) {
    const float inc = plot::increment_per_count(v.side);
    for (int k = 1; k < 150; ++k) {
      ASSERT_NE(plot::start_part(k, inc, v.x), plot::start_part(k + 1, inc, v.x));
      ASSERT_NE(plot::start_part(k, inc, v.y), plot::start_part(k + 1, inc, v.y));
    }
  }
}

TEST(Pointing, BackAndForwardOverFiveViews) {
  explore::Pointer pointer(kBiomorph);
  auto stand = [&](const View& v) {
    plot::PictureInfo info;
    info.origin_x = v.x;
    info.origin_y = v.y;
    info.side = v.side;
    info.choice = v.choice;
    pointer.picture_stands(info);
  };
  std::vector<View> views{{-2, -2, 4, 1}};
  stand(views[0]);
  for (int i = 0; i < 4; ++i) {
    const std::string keys = pointer.wheel(at(40 + 10 * i, 60), true);
    ASSERT_FALSE(keys.empty());
    EXPECT_TRUE(pointer.wheel(at(40, 60), true).empty()) << "nothing more is typed until the next picture stands";
    views.push_back(read_back(keys));
    stand(views.back());
  }
  EXPECT_EQ(pointer.render_commands().size(), 4u);
  for (int i = 3; i >= 0; --i) {
    const View v = read_back(pointer.back());
    EXPECT_EQ(v, views[static_cast<std::size_t>(i)]);
    stand(v);
  }
  EXPECT_TRUE(pointer.back().empty()) << "nothing before the first view";
  for (int i = 1; i <= 4; ++i) {
    const View v = read_back(pointer.forward());
    EXPECT_EQ(v, views[static_cast<std::size_t>(i)]);
    stand(v);
  }
  EXPECT_TRUE(pointer.forward().empty());
  // A new view after going back drops the views ahead.
  stand(read_back(pointer.back()));
  EXPECT_TRUE(pointer.release(at(75, 75)).empty()) << "no drag, nothing to type";
  pointer.press(at(10, 10));
  pointer.move(at(30, 30));
  ASSERT_TRUE(pointer.box().has_value());
  stand(read_back(pointer.release(at(30, 30))));
  EXPECT_EQ(pointer.history().views().size(), 5u);
  EXPECT_TRUE(pointer.forward().empty());
}

TEST(Pointing, NothingPointsWithoutAStandingPicture) {
  explore::Pointer pointer(kBiomorph);
  EXPECT_TRUE(pointer.wheel(at(75, 75), true).empty());
  plot::PictureInfo info;
  info.origin_x = -2;
  info.origin_y = -2;
  info.side = 4;
  info.choice = 2;
  pointer.picture_stands(info);
  EXPECT_TRUE(pointer.wheel(at(-20, 75), true).empty()) << "off the picture";
  EXPECT_EQ(pointer.coordinate(at(0, 149)), "-2 - 1.973i") << "one pixel up, to the digit that tells it";
  pointer.picture_gone();
  EXPECT_TRUE(pointer.wheel(at(75, 75), true).empty());
  EXPECT_TRUE(pointer.coordinate(at(75, 75)).empty());
}

TEST(Pointing, RenderCommand) {
  EXPECT_EQ(explore::render_command({-1.23, .5, 0.5f, 3}, kRadiolar),
            "radiolar --render radiolar.png --method 3 --origin=-1.23,.5 --side .5 --exact");
}

}  // namespace
