// Pointer actions on a standing picture and the keys they type, read back through the
// program's own number reading.
#include "explore/pointing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

plot::PictureInfo picture_of(const View& v) {
  plot::PictureInfo info;
  info.origin_x = v.x;
  info.origin_y = v.y;
  info.side = v.side;
  info.choice = v.choice;
  return info;
}

// The picture of `v` stands and the program waits on it, with no key waiting; returns
// the keys typed then.
std::string stands(explore::Pointer& pointer, const View& v) {
  pointer.picture_stands(picture_of(v));
  return pointer.program_waits(false);
}

TEST(Pointing, BackAndForwardOverFiveViews) {
  explore::Pointer pointer(kBiomorph);
  auto stand = [&](const View& v) { EXPECT_EQ(stands(pointer, v), "") << "nothing was pointed at meanwhile"; };
  std::vector<View> views{{-2, -2, 4, 1}};
  stand(views[0]);
  for (int i = 0; i < 4; ++i) {
    const std::string keys = pointer.wheel(at(40 + 10 * i, 60), true);
    ASSERT_FALSE(keys.empty());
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
  EXPECT_EQ(stands(pointer, {-2, -2, 4, 2}), "");
  EXPECT_TRUE(pointer.wheel(at(-20, 75), true).empty()) << "off the picture";
  EXPECT_EQ(pointer.coordinate(at(0, 149)), "-2 - 1.973i") << "one pixel up, to the digit that tells it";
  pointer.picture_gone();
  EXPECT_TRUE(pointer.wheel(at(75, 75), true).empty());
  EXPECT_TRUE(pointer.coordinate(at(75, 75)).empty());
}

// A flood of wheel steps while the keys of the first are typed: the first view is
// typed at once, the others compound into one pending target, each step about its own
// pixel of the view before it, typed when the first view's picture stands.
TEST(Pointing, AFloodOfWheelStepsTypesTheFirstViewThenTheLast) {
  struct Step {
    Point p;
    bool zoom_in;
  };
  struct Case {
    const char* name;
    View start;
    std::vector<Step> steps;
    float side;  // the last view's, where it is plain
  };
  const Case cases[] = {
      {"two steps", {-2, -2, 4, 1}, {{at(75, 75), true}, {at(75, 75), true}}, 1},
      {"five steps about the middle", {-2, -2, 4, 1}, std::vector<Step>(5, Step{at(75, 75), true}), 0.125f},
      {"steps about moving places, in and out", {-2, -2, 4, 3},
       {{at(10, 140), true}, {at(100, 20), true}, {at(60, 60), false}, {at(149, 0), true}}, 1},
      {"out past the largest side", {-8, -8, 16, 2}, std::vector<Step>(6, Step{at(20, 130), false}), 40},
      {"in past the smallest side", {1.5, -0.25, 1e-11f, 1}, std::vector<Step>(12, Step{at(75, 75), true}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    explore::Pointer pointer(kBiomorph);
    ASSERT_EQ(stands(pointer, c.start), "");
    View wanted = c.start;
    for (const Step& step : c.steps) {
      wanted = explore::view_after(wanted, Action::wheel(step.p, step.zoom_in), kBiomorph);
    }
    if (c.side != 0) {
      EXPECT_EQ(wanted.side, c.side);
    }

    const std::string first = pointer.wheel(c.steps[0].p, c.steps[0].zoom_in);
    ASSERT_FALSE(first.empty());
    for (std::size_t i = 1; i < c.steps.size(); ++i) {
      EXPECT_EQ(pointer.wheel(c.steps[i].p, c.steps[i].zoom_in), "") << "step " << i << " typed mid-answer";
    }
    const View in_flight = read_back(first);
    const std::string last = stands(pointer, in_flight);
    ASSERT_FALSE(last.empty()) << "the pending target is typed when the first picture stands";
    EXPECT_EQ(read_back(last), wanted);
    EXPECT_EQ(stands(pointer, wanted), "") << "nothing is left pending";

    // The targets replaced were never shown: neither in the history nor among the
    // render commands.
    EXPECT_EQ(pointer.history().views(), (std::vector<View>{c.start, in_flight, wanted}));
    EXPECT_EQ(pointer.render_commands(),
              (std::vector<std::string>{explore::render_command(in_flight, kBiomorph),
                                        explore::render_command(wanted, kBiomorph)}));
    EXPECT_EQ(read_back(pointer.back()), in_flight);
  }
}

// Every other action while a view is on its way replaces the pending target too, taken
// from the last view aimed at as if it stood.
TEST(Pointing, ActionsWhileAViewIsOnItsWay) {
  const View a{-2, -2, 4, 1};
  // Four views by the wheel, each standing in turn: the history a, b, c, d.
  const auto walked = [&](explore::Pointer& pointer) {
    std::vector<View> views{a};
    EXPECT_EQ(stands(pointer, a), "");
    for (int i = 0; i < 3; ++i) {
      views.push_back(read_back(pointer.wheel(at(50 + 20 * i, 70), true)));
      EXPECT_EQ(stands(pointer, views.back()), "");
    }
    return views;
  };
  const auto click = [](explore::Pointer& p, Point from, Point to) {
    p.press(from);
    p.move(to);
    EXPECT_EQ(p.release(to), "");
  };
  struct Case {
    const char* name;
    std::function<void(explore::Pointer&)> while_typing;  // with e, d zoomed in, on its way
    // The view typed once e stands (none: nothing), from the views a to e.
    std::function<std::optional<View>(const std::vector<View>&)> typed_next;
    std::size_t position;  // in the history, of the last view
  };
  const Case cases[] = {
      {"a click re-centres the view on its way", [&](explore::Pointer& p) { click(p, at(30, 40), at(30, 40)); },
       [](const std::vector<View>& v) { return explore::view_after(v[4], Action::click(at(30, 40)), kBiomorph); }, 5},
      {"a box zooms into the view on its way", [&](explore::Pointer& p) { click(p, at(10, 100), at(50, 140)); },
       [](const std::vector<View>& v) {
         return explore::view_after(v[4], Action::box(at(10, 100), at(50, 140)), kBiomorph);
       },
       5},
      {"a wheel step then a click: the click, on the view of the step",
       [&](explore::Pointer& p) {
         EXPECT_EQ(p.wheel(at(75, 75), true), "");
         click(p, at(30, 40), at(30, 40));
       },
       [](const std::vector<View>& v) {
         return explore::view_after(explore::view_after(v[4], Action::wheel(at(75, 75), true), kBiomorph),
                                    Action::click(at(30, 40)), kBiomorph);
       },
       5},
      {"back: the view before the one on its way", [](explore::Pointer& p) { EXPECT_EQ(p.back(), ""); },
       [](const std::vector<View>& v) { return v[3]; }, 3},
      {"back three times: three views back",
       [](explore::Pointer& p) {
         for (int i = 0; i < 3; ++i) EXPECT_EQ(p.back(), "");
       },
       [](const std::vector<View>& v) { return v[1]; }, 1},
      {"back past the first view: the first",
       [](explore::Pointer& p) {
         for (int i = 0; i < 9; ++i) EXPECT_EQ(p.back(), "");
       },
       [](const std::vector<View>& v) { return v[0]; }, 0},
      {"back twice and forward: one view back",
       [](explore::Pointer& p) {
         EXPECT_EQ(p.back(), "");
         EXPECT_EQ(p.back(), "");
         EXPECT_EQ(p.forward(), "");
       },
       [](const std::vector<View>& v) { return v[3]; }, 3},
      {"a wheel step and back: nothing more",
       [](explore::Pointer& p) {
         EXPECT_EQ(p.wheel(at(20, 20), false), "");
         EXPECT_EQ(p.back(), "");
       },
       [](const std::vector<View>&) { return std::nullopt; }, 4},
      {"forward after a new view: nothing", [](explore::Pointer& p) { EXPECT_EQ(p.forward(), ""); },
       [](const std::vector<View>&) { return std::nullopt; }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    explore::Pointer pointer(kBiomorph);
    std::vector<View> views = walked(pointer);
    views.push_back(read_back(pointer.wheel(at(75, 75), true)));  // e
    c.while_typing(pointer);
    const std::optional<View> wanted = c.typed_next(views);
    const std::string keys = stands(pointer, views[4]);
    if (wanted) {
      ASSERT_FALSE(keys.empty());
      EXPECT_EQ(read_back(keys), *wanted);
      EXPECT_EQ(stands(pointer, *wanted), "");
    } else {
      EXPECT_EQ(keys, "");
    }
    EXPECT_EQ(pointer.history().position(), c.position);
    EXPECT_EQ(pointer.history().views()[c.position], wanted ? *wanted : views[4]);
    EXPECT_EQ(pointer.history().views().size(), c.position == 5 ? 6u : 5u) << "a view going back drops none";
  }

  // Back over views picked from the history, while they go by.
  explore::Pointer pointer(kBiomorph);
  const std::vector<View> views = walked(pointer);
  EXPECT_EQ(read_back(pointer.back()), views[2]);
  EXPECT_EQ(pointer.back(), "");
  EXPECT_EQ(read_back(stands(pointer, views[2])), views[1]);
  EXPECT_EQ(pointer.forward(), "") << "from b, on its way";
  EXPECT_EQ(pointer.forward(), "");
  EXPECT_EQ(read_back(stands(pointer, views[1])), views[3]);
  EXPECT_EQ(stands(pointer, views[3]), "");
  EXPECT_EQ(pointer.history().views(), views);
  EXPECT_EQ(pointer.history().position(), 3u);
}

// A key typed ahead ends the picture first: the pending target is dropped, whether the
// key is read at once (the program never waits on the picture) or still waits in the
// display; so is it when the picture that stands is not the view typed (the person's
// keys changed the answers), which is then pointed at as any other.
TEST(Pointing, APersonsKeysComeFirst) {
  enum class Then { key_read_at_once, key_waits, another_view_stands };
  for (const Then then : {Then::key_read_at_once, Then::key_waits, Then::another_view_stands}) {
    SCOPED_TRACE(static_cast<int>(then));
    explore::Pointer pointer(kBiomorph);
    ASSERT_EQ(stands(pointer, {-2, -2, 4, 1}), "");
    const View b = read_back(pointer.wheel(at(75, 75), true));
    EXPECT_EQ(pointer.wheel(at(75, 75), true), "");
    pointer.picture_stands(picture_of(then == Then::another_view_stands ? View{-1.5, -1.5, 3, 1} : b));
    if (then == Then::key_read_at_once) {
      pointer.picture_gone();
      EXPECT_EQ(pointer.program_waits(false), "") << "the next wait is at a text screen";
    } else {
      EXPECT_EQ(pointer.program_waits(then == Then::key_waits), "");
    }
    const bool points = then == Then::another_view_stands;
    EXPECT_EQ(pointer.pointing(), points);
    EXPECT_EQ(pointer.wheel(at(75, 75), true).empty(), !points);
    EXPECT_EQ(pointer.render_commands().size(), points ? 2u : 1u);
  }
}

// Whatever the actions and whenever pictures come, keys are typed only on a standing
// picture or when the picture of the view typed stands, never while the keys of another
// view are on their way; and each time they are a whole view's.
TEST(Pointing, NoKeysWhileAViewIsOnItsWay) {
  explore::Pointer pointer(kBiomorph);
  std::optional<View> on_its_way;
  std::uint32_t seed = 18;
  const auto random = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % n);
  };
  const auto anywhere = [&] { return at(random(150), random(150)); };
  ASSERT_EQ(stands(pointer, {-2, -2, 4, 1}), "");
  int views_typed = 0;
  for (int event = 0; event < 3000; ++event) {
    std::string keys;
    switch (random(9)) {
      case 0:
      case 1: keys = pointer.wheel(anywhere(), random(2) == 0); break;
      case 2: {
        const Point from = anywhere();
        pointer.press(from);
        keys = pointer.release(random(2) == 0 ? from : anywhere());
        break;
      }
      case 3: keys = pointer.back(); break;
      case 4: keys = pointer.forward(); break;
      case 5:  // a text screen, a picture starting
        if (on_its_way) pointer.picture_gone();
        break;
      case 6:  // a person's key stopped the picture: their own view stands next
        if (!on_its_way) break;
        pointer.picture_stands(picture_of(*on_its_way));
        if (random(2) == 0) {
          EXPECT_EQ(pointer.program_waits(true), "");
        } else {
          pointer.picture_gone();  // the key was read at once: no wait
        }
        on_its_way.reset();
        EXPECT_EQ(stands(pointer, {-1, -1, 2, 2}), "");
        break;
      default:
        if (on_its_way) keys = stands(pointer, *std::exchange(on_its_way, std::nullopt));
        break;
    }
    if (keys.empty()) continue;
    ASSERT_FALSE(on_its_way) << "keys typed while another view's were on their way, at event " << event;
    on_its_way = read_back(keys);
    ++views_typed;
  }
  EXPECT_GT(views_typed, 200);
  EXPECT_EQ(pointer.render_commands().size(), static_cast<std::size_t>(views_typed));
}

TEST(Pointing, RenderCommand) {
  EXPECT_EQ(explore::render_command({-1.23, .5, 0.5f, 3}, kRadiolar),
            "radiolar --render radiolar.png --method 3 --origin=-1.23,.5 --side .5 --exact");
}

// A view typed by hand to many digits: back to it types it to the last digit, and its
// render command too, though fewer digits would be within half a pixel of it.
TEST(Pointing, AViewShownComesBackExactly) {
  const View typed_by_hand{-1.2345678901234567, 1.0 / 3, 0.0123456789f, 4};
  explore::Pointer pointer(kBiomorph);
  ASSERT_EQ(stands(pointer, typed_by_hand), "");
  ASSERT_EQ(stands(pointer, read_back(pointer.wheel(at(75, 75), false))), "");
  EXPECT_EQ(read_back(pointer.back()), typed_by_hand);
  const std::string command = explore::render_command(typed_by_hand, kBiomorph);
  const std::size_t origin = command.find("--origin=") + 9;
  const std::size_t comma = command.find(',', origin);
  const std::size_t side = command.find("--side ") + 7;
  EXPECT_EQ(pc::atof(command.substr(origin, comma - origin).c_str()), typed_by_hand.x) << command;
  EXPECT_EQ(pc::atof(command.substr(comma + 1).c_str()), typed_by_hand.y) << command;
  EXPECT_EQ(static_cast<float>(pc::atof(command.substr(side).c_str())), typed_by_hand.side) << command;
}

}  // namespace
