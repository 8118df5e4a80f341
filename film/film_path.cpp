#include "film/film_path.h"

#include <cmath>

namespace film {

View frame_view(const View& from, const View& to, long index, long count) {
  if (index <= 0 || count <= 1) return from;
  if (index >= count - 1) return to;
  const double t = static_cast<double>(index) / static_cast<double>(count - 1);
  View view;
  view.side = from.side * std::pow(to.side / from.side, t);
  // How far along the origin is: the share of the change of side made so far.
  const double along = from.side == to.side ? t : (from.side - view.side) / (from.side - to.side);
  view.origin_x = from.origin_x + (to.origin_x - from.origin_x) * along;
  view.origin_y = from.origin_y + (to.origin_y - from.origin_y) * along;
  return view;
}

}  // namespace film
