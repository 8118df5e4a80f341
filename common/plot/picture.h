// What a picture is, for the files in which it is saved and for the PC's pace: which
// program drew it, by which formula or colouring method, over which square, and what
// one pass of its iteration computes. The scan announces every picture as it starts
// and as it stands (complete or stopped by a key, before the key that ends it) to the
// one observer the program has, if any.
#pragma once

#include <string>

#include "pc/graphics_screen.h"

namespace plot {

// The complex operations of one pass of an iteration (sines count circular and
// hyperbolic ones alike).
struct Operations {
  int products = 0;
  int sums = 0;
  int sines = 0;
  int exponentials = 0;
  bool operator==(const Operations&) const = default;
};

struct PictureInfo {
  std::string program;  // "biomorph" or "radiolar"
  std::string method;   // the formula or colouring method, as its caption names it
  double origin_x = 0;
  double origin_y = 0;
  float side = 0;
  Operations pass;  // of the formula's iteration
  int choice = 0;   // the menu choice that drew it
};

class PictureObserver {
 public:
  virtual ~PictureObserver() = default;
  // Called on the program's thread before the picture's first key test.
  virtual void picture_starts(const PictureInfo& /*info*/) {}
  // Called on the program's thread with the screen on which the picture stands.
  virtual void picture_stands(const PictureInfo& info, const pc::GraphicsScreen& screen) = 0;
};

// Makes `observer` the one that hears of pictures (nullptr: none), as the console is
// bound for the program's whole run.
void observe_pictures(PictureObserver* observer);

// Called by the scan.
void announce_picture_start(const PictureInfo& info);
void announce_picture(const PictureInfo& info, const pc::GraphicsScreen& screen);

}  // namespace plot
