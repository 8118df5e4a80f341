// The text chunks that say what a picture file shows, the same in the pictures the
// programs save and the ones --render writes.
#pragma once

#include <string>
#include <vector>

#include "files/png.h"

namespace files {

// Software, Title, Method, Origin, Side.
std::vector<PngText> picture_texts(const std::string& program, const std::string& method, double origin_x,
                                   double origin_y, double side);

}  // namespace files
