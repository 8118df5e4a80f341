// The views of a film's frames: a steady zoom from one view to another. The side
// changes geometrically (each frame the same factor, so equal time for each halving),
// and the origin follows so that the point that has the same place in both views
// stays at that place on the screen in every frame:
//   side(k)   = from.side * (to.side / from.side) ^ (k / (N - 1))
//   origin(k) = from.origin + (to.origin - from.origin) * (from.side - side(k)) / (from.side - to.side)
// With equal sides the origin moves in equal steps instead. Frame 0 is exactly the
// first view and frame N - 1 exactly the last.
#pragma once

namespace film {

struct View {
  double origin_x = 0.0;
  double origin_y = 0.0;
  double side = 0.0;
  bool operator==(const View&) const = default;
};

// The view of frame `index` (0 to count - 1) of a film of `count` frames.
View frame_view(const View& from, const View& to, long index, long count);

}  // namespace film
