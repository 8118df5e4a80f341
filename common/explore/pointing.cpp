/*
 * Turns pointer actions on a picture into the keystrokes that make the program draw another view.
 * An action's pixels become a point in the plane, then a view moved inside the limits, then three
 * short decimal texts, and last a key string; these steps are free functions without state.
 * Pointer adds the state: which picture stands, which view has been typed and is on its way, and
 * which target waits behind it. It relies on picture_stands being followed by program_waits, since
 * only the second lets actions type at once. History follows the pictures that really stood, not
 * the actions.
 */
#include "explore/pointing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>

#include "pc/numbers.h"
#include "plot/plot.h"

namespace explore {
namespace {

using Wide = long double;

constexpr double kLeft = plot::kPictureLeft + 1;  // the first pixel column
constexpr double kSize = plot::kPictureSize;

// The plane under `p` in the picture of `view`: the picture's square from its origin,
// one increment a pixel, upwards from the bottom edge.
struct Wide2 {
  Wide re, im;
};
// Screen y grows downwards and the imaginary part upwards, hence kSize - p.y: the bottom edge
// gives view.y itself. With an increment of 0.01, a point 10 pixels right of kLeft lies 0.1 to the
// right of view.x.
Wide2 plane_at(const View& view, Point p) {
  const Wide inc = plot::increment_per_count(view.side);
  return {view.x + (p.x - kLeft) * inc, view.y + (kSize - p.y) * inc};
}

// The decimal digits of `value` to `precision` significant digits, its exponent, its sign.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zero, trailing zeros removed, at least one digit
  int exponent = 0;    // of the first digit
};
// Prints in exponent form and takes the text apart: 0.05 at precision 3 gives "5.00e-02", so
// digits "5" and exponent -2. The value must be finite, as the digit loop runs up to the 'e'.
Decimal decimal_of(double value, int precision) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
  Decimal d;
  const char* p = text;
  if (*p == '-') d.negative = true, ++p;
  for (; *p != 'e'; ++p) {
    if (*p != '.') d.digits += *p;
  }
  d.exponent = std::atoi(p + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  // Negative zero loses its sign here, so that it is typed as a plain 0.
  if (d.digits == "0") d.negative = false, d.exponent = 0;
  return d;
}

// The shorter of the plain and the exponent form of `d`.
std::string text_of(const Decimal& d) {
  const std::string sign = d.negative ? "-" : "";
  const int count = static_cast<int>(d.digits.size());
  std::string plain;
  // Three layouts by where the point falls: digits "15" with exponent 3 give "1500", "125" with
  // exponent 0 gives "1.25", and "5" with exponent -2 gives ".05".
  if (d.exponent >= count - 1) {
    plain = d.digits + std::string(static_cast<std::size_t>(d.exponent - (count - 1)), '0');
  } else if (d.exponent >= 0) {
    plain = d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1)) + "." +
            d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
  } else {
    // ".05": the number reading takes a point without a digit before it.
    plain.assign(".").append(static_cast<std::size_t>(-d.exponent - 1), '0').append(d.digits);
  }
  std::string scientific = d.digits.substr(0, 1);
  if (count > 1) scientific.append(".").append(d.digits, 1);
  scientific.append("e").append(std::to_string(d.exponent));
  // A tie keeps the plain form: ".005" is as long as "5e-3" and wins, while "1000" loses to "1e3".
  return sign + (scientific.size() < plain.size() ? scientific : plain);
}

// The shortest text whose reading satisfies `fits`, from the decimals nearest `target`
// with ever more digits. The 17 digits of a double always give `target` back.
template <class Fits>
std::string shortest_text(double target, Fits&& fits) {
  // Fewer digits come first, and within one precision the shorter text, then the nearer. For
  // target 0.3333 and a tolerance of 0.01, one digit offers .3, .2 and .4, none of which fits;
  // with two digits .33 and .34 both fit and .33 is nearer.
  for (int precision = 1; precision <= 17; ++precision) {
    const Decimal nearest = decimal_of(target, precision);
    // The neighbours one unit away in the last digit too, for a range that ends at
    // the target (a value clamped against a limit).
    const double unit = std::pow(10.0, nearest.exponent - precision + 1);
    std::string best;
    for (const double candidate : {target, target - unit, target + unit}) {
      const std::string text = text_of(decimal_of(candidate, precision));
      // The test is made on what pc::atof reads from the text, the same reading that the dialogue
      // applies to a typed reply.
      if (!fits(pc::atof(text.c_str()))) continue;
      if (best.empty() || text.size() < best.size() ||
          (text.size() == best.size() && std::fabs(pc::atof(text.c_str()) - target) <
                                             std::fabs(pc::atof(best.c_str()) - target))) {
        best = text;
      }
    }
    if (!best.empty()) return best;
  }
  return text_of(decimal_of(target, 17));
}

// `view` moved and shrunk into what the program accepts.
View clamped(View view, const Limits& limits) {
  // The origin is settled before the side, because the smallest side depends on the origin's
  // magnitude. A negative side counts by its size, and a side of 0 is raised to the smallest by
  // the last step.
  const auto inside = [&](double part) {
    return std::clamp(part, limits.origin_lower, limits.origin_upper);
  };
  view.x = inside(view.x);
  view.y = inside(view.y);
  if (!(view.side > 0) || view.side > limits.side_upper) view.side = std::min(std::fabs(view.side), limits.side_upper);
  view.side = std::max(view.side, smallest_side(view.x, view.y));
  return view;
}

}  // namespace

View view_of(const plot::PictureInfo& info) { return {info.origin_x, info.origin_y, info.side, info.choice}; }

Square picture_square() { return {kLeft, 0, kLeft + kSize, kSize}; }

// The right and bottom edges are outside here, as a pixel covers a half-open range, but clipped()
// allows them so that a box can reach the picture's far edge.
bool on_picture(Point p) {
  const Square s = picture_square();
  return p.x >= s.left && p.x < s.right && p.y >= s.top && p.y < s.bottom;
}

Point clipped(Point p) {
  const Square s = picture_square();
  return {std::clamp(p.x, s.left, s.right), std::clamp(p.y, s.top, s.bottom)};
}

Complex complex_at(const View& view, Point p) {
  const Wide2 z = plane_at(view, p);
  return {static_cast<double>(z.re), static_cast<double>(z.im)};
}

float smallest_side(double x, double y) {
  const double largest = std::max(std::fabs(x), std::fabs(y));
  // The gap between neighbouring doubles at the larger part. An increment of two such gaps still
  // moves a part after rounding; near 1 that is 2^-51. FLT_MIN takes over at an origin of 0, where
  // the gap is far smaller.
  const double ulp = std::nextafter(largest, HUGE_VAL) - largest;
  const double step = std::max(2 * ulp, static_cast<double>(FLT_MIN));
  float side = static_cast<float>(step * kSize);
  while (plot::increment_per_count(side) < step) side = std::nextafter(side, HUGE_VALF);
  return side;
}

View view_after(const View& shown, const Action& action, const Limits& limits) {
  return typed_after(shown, action, limits).exact;
}

TypedView typed_after(const View& shown, const Action& action, const Limits& limits) {
  const Wide inc = plot::increment_per_count(shown.side);
  View next = shown;
  switch (action.kind) {
    case Action::Kind::box: {
      const Point a = clipped(action.from);
      const Point b = clipped(action.to);
      const double width = std::fabs(a.x - b.x);
      const double height = std::fabs(a.y - b.y);
      // A drag under 2 pixels both ways is a click that slipped, taken where the button came up.
      if (width < 2 && height < 2) return typed_after(shown, Action::click(b), limits);
      // The largest y is the lowest place on the screen, so this is the lower-left corner, which a
      // view uses as its origin.
      const Wide2 corner = plane_at(shown, {std::min(a.x, b.x), std::max(a.y, b.y)});
      next.x = static_cast<double>(corner.re);
      next.y = static_cast<double>(corner.im);
      // The longer edge sets the side, as a view is square: a box 40 wide and 25 high becomes 40
      // by 40, reaching 15 pixels above the box.
      next.side = static_cast<float>(std::max(width, height) * inc);
      break;
    }
    // The side stays and the point becomes the centre: with side 4, a click at 1 + 1i moves the
    // origin to -1 - 1i.
    case Action::Kind::click: {
      const Wide2 centre = plane_at(shown, clipped(action.from));
      next.x = static_cast<double>(centre.re - static_cast<Wide>(shown.side) / 2);
      next.y = static_cast<double>(centre.im - static_cast<Wide>(shown.side) / 2);
      break;
    }
    case Action::Kind::zoom_in:
    case Action::Kind::zoom_out: {
      const Wide factor = action.kind == Action::Kind::zoom_in ? 0.5L : 2.0L;
      const Wide2 p = plane_at(shown, clipped(action.from));
      const float side = std::min(static_cast<float>(shown.side * factor), limits.side_upper);
      // The ratio really obtained, not the factor, since the side may have been capped. It keeps
      // the point under the pointer in place: from x = 0 and side 4, zooming in at 1 gives side 2
      // and x = 0.5, with the point still a quarter of the way across.
      const Wide kept = static_cast<Wide>(side) / static_cast<Wide>(shown.side);
      next.x = static_cast<double>(p.re - (p.re - shown.x) * kept);
      next.y = static_cast<double>(p.im - (p.im - shown.y) * kept);
      next.side = side;
      break;
    }
  }
  return typed(clamped(next, limits), limits);
}

TypedView typed(const View& wanted, const Limits& limits) {
  const View view = clamped(wanted, limits);
  TypedView out;
  // Guards against a shorter text that rounds the side down below what the arithmetic can resolve
  // at this origin.
  const float least = smallest_side(view.x, view.y);
  const double side_room = static_cast<double>(plot::increment_per_count(view.side)) / 2;
  out.side = shortest_text(view.side, [&](double read) {
    const float side = static_cast<float>(read);
    return side > 0 && side <= limits.side_upper && side >= least &&
           std::fabs(static_cast<double>(side) - static_cast<double>(view.side)) <= side_room;
  });
  out.exact.side = static_cast<float>(pc::atof(out.side.c_str()));
  // The tolerance for the origin comes from the side as it will be read back, so the side has to
  // be typed first.
  const double room = static_cast<double>(plot::increment_per_count(out.exact.side)) / 2;
  const auto part_text = [&](double part) {
    return shortest_text(part, [&](double read) {
      // The bounds themselves are refused, matching ask_origin_part; a part clamped onto a bound
      // therefore gets a text just inside it.
      return read > limits.origin_lower && read < limits.origin_upper && std::fabs(read - part) <= room;
    });
  };
  out.real = part_text(view.x);
  out.imaginary = part_text(view.y);
  out.exact.x = pc::atof(out.real.c_str());
  out.exact.y = pc::atof(out.imaginary.c_str());
  out.exact.choice = view.choice;
  return out;
}

TypedView typed_exactly(const View& view) {
  TypedView out;
  const auto text_of_part = [](double part) {
    return shortest_text(part, [&](double read) { return read == part; });
  };
  out.real = text_of_part(view.x);
  out.imaginary = text_of_part(view.y);
  // Compared after narrowing to float, so a side of 0.1f is typed as ".1" and not with the digits
  // of its double value.
  out.side = shortest_text(view.side, [&](double read) { return static_cast<float>(read) == view.side; });
  out.exact = {pc::atof(out.real.c_str()), pc::atof(out.imaginary.c_str()),
               static_cast<float>(pc::atof(out.side.c_str())), view.choice};
  return out;
}

std::string keys_for_view(const View& view, const Limits& limits) { return keys_for_view(typed(view, limits)); }

// The y at the confirmation has no Enter because getch takes it as a single key, while the other
// answers are read as lines. An origin of -2 - 1.5i, side .5 and choice 3 give
// "\ry\r-2\r-1.5\r.5\ry3\r".
std::string keys_for_view(const TypedView& t) {
  // Enter leaves the picture; y Enter at "Again ? "; the three answers; y confirms;
  // the menu choice.
  return "\ry\r" + t.real + "\r" + t.imaginary + "\r" + t.side + "\ry" + std::to_string(t.exact.choice) + "\r";
}

std::string keys_for(const View& shown, const Action& action, const Limits& limits) {
  const TypedView next = typed_after(shown, action, limits);
  if (next.exact == shown) return {};
  return keys_for_view(next);
}

std::string coordinate_text(const View& view, Point p) {
  const Complex z = complex_at(view, p);
  // Enough digits to tell one pixel from the next.
  const double inc = plot::increment_per_count(view.side);
  // Including the increment keeps the ratio at 1 or more, so the logarithm is not negative. With a
  // largest part of 2 and an increment of 0.01 the ratio is 200, giving 3 + 2 = 5 digits.
  const double largest = std::max({std::fabs(z.re), std::fabs(z.im), inc});
  const int digits = std::clamp(static_cast<int>(std::ceil(std::log10(largest / inc))) + 2, 3, 17);
  char text[96];
  std::snprintf(text, sizeof text, "%.*g %c %.*gi", digits, z.re, z.im < 0 ? '-' : '+', digits, std::fabs(z.im));
  return text;
}

void type_keys(const std::string& keys, pc::Keyboard& keyboard) {
  for (const char key : keys) keyboard.push(static_cast<std::uint8_t>(key));
}

std::string render_command(const View& view, const Limits& limits) {
  return render_command(typed_exactly(view), limits);
}

std::string render_command(const TypedView& t, const Limits& limits) {
  return limits.program + " --render " + limits.program + ".png --" + limits.method_option + " " +
         std::to_string(t.exact.choice) + " --origin=" + t.real + "," + t.imaginary + " --side " + t.side + " --exact";
}

// Going back or forward only moves the position and keeps the other entries. A new view cuts off
// what lay ahead: from A, B, C at B, showing D leaves A, B, D. The view already standing adds
// nothing.
void History::shown(const View& view, std::optional<std::size_t> picked) {
  if (picked && *picked < m_views.size()) {
    m_position = *picked;
    m_views[m_position] = view;  // as the program read it back
  } else if (m_views.empty() || !(m_views[m_position] == view)) {
    if (!m_views.empty()) m_views.resize(m_position + 1);
    m_views.push_back(view);
    m_position = m_views.size() - 1;
  }
}

std::optional<std::size_t> History::before() const {
  if (m_views.empty() || m_position == 0) return std::nullopt;
  return m_position - 1;
}

std::optional<std::size_t> History::after() const {
  if (m_position + 1 >= m_views.size()) return std::nullopt;
  return m_position + 1;
}

void Pointer::picture_stands(const plot::PictureInfo& info) {
  m_shown = view_of(info);
  m_has_shown = true;
  const std::optional<Target> flown = std::exchange(m_in_flight, std::nullopt);
  // The picture may come from answers typed by hand. Only a match with the view in flight may
  // reuse its place in the history.
  const bool as_typed = flown && flown->view.exact == m_shown;
  m_history.shown(m_shown, as_typed ? flown->picked : std::nullopt);
  // The target pending is due only after the picture of the view typed.
  if (!as_typed) {
    m_pending.reset();
    m_drag.reset();
  }
  m_stood = true;
}

std::string Pointer::program_waits(bool keys_waiting) {
  // Clearing the flag limits this to the first wait after a picture; later waits, at the text
  // questions, return nothing.
  if (!std::exchange(m_stood, false)) return {};
  std::optional<Target> due = std::exchange(m_pending, std::nullopt);
  if (keys_waiting) {
    m_drag.reset();
    return {};
  }
  // Set before typed_for, which clears it again if it types something. If the target equals the
  // picture shown, the picture simply stays standing.
  m_standing = true;
  return due ? typed_for(*due) : std::string();
}

void Pointer::picture_gone() {
  m_standing = false;
  m_stood = false;
  m_drag.reset();
  // A target due on a picture that a key ended is dropped: that key comes first.
  if (!m_in_flight) m_pending.reset();
}

void Pointer::press(Point p) {
  if (pointing() && on_picture(p)) m_drag = Drag{p, p};
}

std::string Pointer::release(Point p) {
  if (!m_drag) return {};
  move(p);
  const Drag drag = *m_drag;
  m_drag.reset();
  if (!pointing()) return {};
  return aim({typed_after(last_aimed(), Action::box(drag.from, drag.to), m_limits), std::nullopt});
}

std::string Pointer::wheel(Point p, bool zoom_in) {
  if (!pointing() || !on_picture(p)) return {};
  return aim({typed_after(last_aimed(), Action::wheel(p, zoom_in), m_limits), std::nullopt});
}

std::string Pointer::back() { return go(false); }
std::string Pointer::forward() { return go(true); }

// Steps from the history as it will be, so repeated calls add up: with C standing after A and B,
// one back types B, and a second while B is drawn aims at A.
std::string Pointer::go(bool forward) {
  if (!pointing()) return {};
  const History ahead = history_ahead();
  const std::optional<std::size_t> place = forward ? ahead.after() : ahead.before();
  if (!place) return {};
  return aim({typed_exactly(ahead.views()[*place]), place});
}

std::optional<Square> Pointer::box() const {
  if (!m_drag) return std::nullopt;
  const Square s{std::min(m_drag->from.x, m_drag->to.x), std::min(m_drag->from.y, m_drag->to.y),
                 std::max(m_drag->from.x, m_drag->to.x), std::max(m_drag->from.y, m_drag->to.y)};
  // The same threshold as in typed_after, so a visible frame means that release picks a box and
  // not a click.
  if (s.right - s.left < 2 && s.bottom - s.top < 2) return std::nullopt;
  return s;
}

std::string Pointer::coordinate(Point p) const {
  if (!m_standing || !on_picture(p)) return {};
  return coordinate_text(m_shown, p);
}

// The reference points into a member that aim may change, so the next view is computed from it
// before aim runs.
const View& Pointer::last_aimed() const {
  if (m_pending) return m_pending->view.exact;
  if (m_in_flight) return m_in_flight->view.exact;
  return m_shown;
}

// Replays the targets on a copy in the order their pictures will stand; m_history itself changes
// only when a picture does stand.
History Pointer::history_ahead() const {
  History ahead = m_history;
  if (m_in_flight) ahead.shown(m_in_flight->view.exact, m_in_flight->picked);
  if (m_pending) ahead.shown(m_pending->view.exact, m_pending->picked);
  return ahead;
}

// With no picture standing and nothing on its way, the target is dropped.
std::string Pointer::aim(const Target& target) {
  if (m_standing) return typed_for(target);
  if (in_flight()) m_pending = target;
  return {};
}

// The one place where a view goes into flight and its render command is recorded. Standing ends
// here, before the keys are even typed, so an action that follows at once becomes the pending
// target.
std::string Pointer::typed_for(const Target& target) {
  if (target.view.exact == m_shown) return {};
  const std::string keys = keys_for_view(target.view);
  m_standing = false;
  m_drag.reset();
  m_in_flight = target;
  m_commands.push_back(render_command(target.view, m_limits));
  return keys;
}

}  // namespace explore
