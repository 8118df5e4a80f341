// Exploring by pointing: a pointer action on a standing picture (a box dragged, a
// click, a wheel turn, back or forward) picks a new view, and the display types the
// keys that a person would type to get that view from the picture: the key that
// leaves it, y at "Again ? ", the origin's two parts and the side, y at the
// confirmation and the picture's own menu choice. The programs see only keys, so a
// pointed session is a key script like any other. Every display with a pointer feeds
// its events, in the graphics screen's pixels, to a Pointer and types the keys it returns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/keyboard.h"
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
// The typed form of a view that the program holds (one shown before): the shortest
// texts that it reads back to exactly that view, so that going back to it, or a poster
// of it, draws the very same picture.
TypedView typed_exactly(const View& view);
// The typed form of the view that `action` picks (view_after is its `exact`). Typing
// the exact view again may pick other, shorter texts for a view a little apart: what is
// typed and said of a view picked is its own typed form.
TypedView typed_after(const View& shown, const Action& action, const Limits& limits);

// The keys, as PC character codes ('\r' for Enter), that go from a standing picture to
// the picture of `view`.
std::string keys_for_view(const View& view, const Limits& limits);
std::string keys_for_view(const TypedView& view);

// The keys of `action` on the picture of `shown`, as a Pointer types them on a standing
// picture; empty when the action picks the same view again.
std::string keys_for(const View& shown, const Action& action, const Limits& limits);

// The smallest side whose increment the program's arithmetic still tells apart at the
// origin (x, y): one pixel's step in single precision must change both parts when the
// extended sum is rounded to double.
float smallest_side(double x, double y);

// "re + im i" with as many digits as the pixel of `view` needs.
std::string coordinate_text(const View& view, Point p);

// Types `keys` (from the Pointer) on the PC's keyboard.
void type_keys(const std::string& keys, pc::Keyboard& keyboard);

// The --render command line that draws `view` (as the program holds it, or typed) as
// a poster.
std::string render_command(const View& view, const Limits& limits);
std::string render_command(const TypedView& view, const Limits& limits);

// The views of a session, for back and forward.
class History {
 public:
  // A picture of `view` stands; `picked` is the place in the history that back or
  // forward picked it from, when it is that view that stands.
  void shown(const View& view, std::optional<std::size_t> picked = std::nullopt);
  // The places before and after the view standing, if there are any.
  std::optional<std::size_t> before() const;
  std::optional<std::size_t> after() const;
  const std::vector<View>& views() const { return m_views; }
  std::size_t position() const { return m_position; }

 private:
  std::vector<View> m_views;
  std::size_t m_position = 0;
};

// What a display keeps of pointing: the picture standing, the drag in progress, the
// history, the views pointed at and the one on its way. The display feeds it its
// pointer events in screen pixels and types the keys it returns.
//
// One view at a time: once the keys of a view are typed, and until its picture stands,
// every further action (wheel, pinch, click, box, back, forward) types nothing; it is
// taken from the last view aimed at, as if that one stood, and replaces the one
// pending target. When the picture of the typed view stands and the program waits on
// it, the pending target is typed as one view. So a flood of wheel steps types the
// view in flight and then the last, n steps about the pointer compounding to a side of
// side / 2^n, and no key of a pointer ever comes while an answer is being typed.
class Pointer {
 public:
  explicit Pointer(Limits limits) : m_limits(std::move(limits)) {}

  // A picture stands (the scan announced it). It is pointed at once the program waits
  // for the key that ends it: a key typed ahead ends it first.
  void picture_stands(const plot::PictureInfo& info);
  // The program waits for a key (the display's wait begins), `keys_waiting` when the
  // display has keys still to give it. After a picture stood, with no key waiting, the
  // picture is pointed at from now on, and the keys returned are to be typed at once:
  // those of the target pending when the picture of the view typed stood, if any.
  [[nodiscard]] std::string program_waits(bool keys_waiting);
  // The picture is gone (a key was typed, the screen left graphics, a picture starts):
  // nothing is typed at once; a view on its way stays so.
  void picture_gone();
  // A picture stands and the program waits: actions type their view at once.
  bool standing() const { return m_standing; }
  // The keys of a view pointed at are being typed, or its picture drawn, or a target is
  // due when the program waits: actions pend.
  bool in_flight() const { return m_in_flight.has_value() || m_pending.has_value(); }
  // Whether pointer actions count now.
  bool pointing() const { return m_standing || in_flight(); }

  // Button down, motion and button up of the main button; release returns the keys of
  // the box or click, empty when nothing is to be typed now.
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
  // The render command of every view typed, in order (targets replaced before they
  // were typed are not among them).
  const std::vector<std::string>& render_commands() const { return m_commands; }
  const History& history() const { return m_history; }
  // The view of the last picture that stood.
  bool has_shown() const { return m_has_shown; }
  const View& shown() const { return m_shown; }
  const Limits& limits() const { return m_limits; }

 private:
  // A view aimed at; `picked` its place in the history when back or forward chose it.
  struct Target {
    TypedView view;
    std::optional<std::size_t> picked;
  };
  // Typed at once on a standing picture, else made the pending target.
  std::string aim(const Target& target);
  std::string typed_for(const Target& target);
  // The view the next action starts from: the pending target, else the one in flight,
  // else the picture standing.
  const View& last_aimed() const;
  // The history as it will be once the view in flight and the pending one stand.
  History history_ahead() const;
  std::string go(bool forward);

  Limits m_limits;
  bool m_standing = false;
  bool m_stood = false;  // a picture stood; the program is not yet waiting on it
  bool m_has_shown = false;
  View m_shown;
  struct Drag {
    Point from, to;
  };
  std::optional<Drag> m_drag;
  History m_history;
  std::optional<Target> m_in_flight;  // typed, its picture not yet standing
  std::optional<Target> m_pending;
  std::vector<std::string> m_commands;
};

}  // namespace explore
