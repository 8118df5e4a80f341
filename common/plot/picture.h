// What a picture is, for the files in which it is saved: which program drew it, by
// which formula or colouring method, and over which square. The scan announces every
// picture that stands (complete or stopped by a key, before the key that ends it) to
// the one observer the program has, if any.
#pragma once

#include <string>

#include "pc/graphics_screen.h"

namespace plot {

struct PictureInfo {
  std::string program;  // "biomorph" or "radiolar"
  std::string method;   // the formula or colouring method, as its caption names it
  double origin_x = 0;
  double origin_y = 0;
  float side = 0;
};

class PictureObserver {
 public:
  virtual ~PictureObserver() = default;
  // Called on the program's thread with the screen on which the picture stands.
  virtual void picture_stands(const PictureInfo& info, const pc::GraphicsScreen& screen) = 0;
};

// Makes `observer` the one that hears of pictures (nullptr: none), as the console is
// bound for the program's whole run.
void observe_pictures(PictureObserver* observer);

// Called by the scan.
void announce_picture(const PictureInfo& info, const pc::GraphicsScreen& screen);

}  // namespace plot
