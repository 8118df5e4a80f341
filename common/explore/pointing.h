// Exploring by pointing: a pointer action on a standing picture (a box dragged, a
// click, a wheel turn, back or forward) picks a new view, and the display types the
// keys that a person would type to get that view from the picture: the key that
// leaves it, y at "Again ? ", the origin's two parts and the side, y at the
// confirmation and the picture's own menu choice. The programs see only keys, so a
// pointed session is a key script like any other. Every display with a pointer turns
// its events into an Action in the graphics screen's pixels and calls keys_for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/picture.h"

namespace explore {

// What a program accepts, from its dialogue: each part of the origin strictly between
// origin_lower and origin_upper, the side above 0 and at most side_upper.
struct Limits {
  double origin_lower = 0;
  double origin_upper = 0;
  float side_upper = 0;
  std::string program;        // "biomorph": the render command's program
  std::string method_option;  // "formula" or "method": the render command's option
};

// A view: the lower-left corner (the origin as the program takes it), the side as the
// program keeps it (single precision) and the menu choice.
struct View {
  double x = 0;
  double y = 0;
  float side = 0;
  int choice = 0;
  bool operator==(const View&) const = default;
};

View view_of(const plot::PictureInfo& info);

// A point on the graphics screen in its pixels (320 x 200, fractions allowed): pixel
// column c covers [c, c+1).
struct Point {
  double x = 0;
  double y = 0;
};

struct Action {
  enum class Kind { box, click, zoom_in, zoom_out };
  Kind kind = Kind::click;
  Point from;  // the box's first corner, the click's or the wheel's place
  Point to;    // the box's other corner

  static Action box(Point from, Point to) { return {Kind::box, from, to}; }
  static Action click(Point at) { return {Kind::click, at, at}; }
  static Action wheel(Point at, bool zoom_in) { return {zoom_in ? Kind::zoom_in : Kind::zoom_out, at, at}; }
};

// The picture's square on the graphics screen, as the scan plots it.
struct Square {
  double left = 0, top = 0, right = 0, bottom = 0;
};
Square picture_square();
// Whether `p` lies on the picture.
bool on_picture(Point p);
// `p` moved to the nearest place on the picture.
Point clipped(Point p);

// The complex number under `p` in the picture of `view`.
struct Complex {
  double re = 0;
  double im = 0;
};
Complex complex_at(const View& view, Point p);

// The view that `action` picks from the picture of `shown`, inside `limits` (a view
// that would leave them is moved or shrunk into them; a side smaller than the
// program's arithmetic tells apart is made the smallest that it does), as the program
// will read back the texts that type it.
View view_after(const View& shown, const Action& action, const Limits& limits);

// The typed form of `view`: the three numbers as the shortest decimal texts that the
// program's number reading turns back into values within half a pixel of the view's
// (each part of the origin within half the increment, the side within half the
// increment too, so that the far edge moves by less than half a pixel), inside the
// limits. `exact` is then the view as the program will hold it.
struct TypedView {
  std::string real;
  std::string imaginary;
  std::string side;
  View exact;
};
TypedView typed(const View& view, const Limits& limits);

// The keys, as PC character codes ('\r' for Enter), that go from a standing picture to
// the picture of `view`.
std::string keys_for_view(const View& view, const Limits& limits);

// The one function every display calls: the keys of `action` on the picture of
// `shown`; empty when the action picks the same view again.
std::string keys_for(const View& shown, const Action& action, const Limits& limits);

// The smallest side whose increment the program's arithmetic still tells apart at the
// origin (x, y): one pixel's step in single precision must change both parts when the
// extended sum is rounded to double.
float smallest_side(double x, double y);

// "re + im i" with as many digits as the pixel of `view` needs.
std::string coordinate_text(const View& view, Point p);

// The --render command line that draws `view` as a poster.
std::string render_command(const View& view, const Limits& limits);

// The views of a session, for back and forward.
class History {
 public:
  // A picture of `view` stands.
  void shown(const View& view);
  // The view before (after) the one standing, if any; the history moves there when
  // that view stands next.
  std::optional<View> back();
  std::optional<View> forward();
  const std::vector<View>& views() const { return m_views; }
  std::size_t position() const { return m_position; }

 private:
  std::vector<View> m_views;
  std::size_t m_position = 0;
  std::optional<std::size_t> m_going_to;
};

// What a display keeps of pointing: the picture standing, the drag in progress, the
// history and the views pointed at. The display feeds it its pointer events in screen
// pixels and types the keys it returns.
class Pointer {
 public:
  explicit Pointer(Limits limits) : m_limits(std::move(limits)) {}

  // A picture stands; its keys may be typed now.
  void picture_stands(const plot::PictureInfo& info);
  // The picture is gone (a key was typed, the screen left graphics): nothing points.
  void picture_gone() {
    m_standing = false;
    m_drag.reset();
  }
  bool standing() const { return m_standing; }

  // Button down, motion and button up of the main button; release returns the keys of
  // the box or click, empty when nothing is to be typed.
  void press(Point p);
  void move(Point p) {
    if (m_drag) m_drag->to = clipped(p);
  }
  std::string release(Point p);
  // The drag given up (a second finger came: a pinch, not a box).
  void cancel_drag() { m_drag.reset(); }
  // A wheel step towards the picture (zoom in) or away.
  std::string wheel(Point p, bool zoom_in);
  std::string back();
  std::string forward();

  // The box to draw while dragging, on the graphics screen; none under 2 pixels.
  std::optional<Square> box() const;
  // Where the pointer is, as text; empty off the picture or with no picture standing.
  std::string coordinate(Point p) const;
  // The render command of every view pointed at, in order.
  const std::vector<std::string>& render_commands() const { return m_commands; }
  const History& history() const { return m_history; }
  // The view of the last picture that stood.
  bool has_shown() const { return m_has_shown; }
  const View& shown() const { return m_shown; }
  const Limits& limits() const { return m_limits; }

 private:
  std::string typed_for(const View& view);

  Limits m_limits;
  bool m_standing = false;
  bool m_has_shown = false;
  View m_shown;
  struct Drag {
    Point from, to;
  };
  std::optional<Drag> m_drag;
  History m_history;
  std::vector<std::string> m_commands;
};

}  // namespace explore
