/*
 * Builds the PNG text entries that describe a picture from its program, method, origin and side.
 */
#include "files/picture_texts.h"

#include <cstdio>

namespace files {
namespace {

std::string format_number(double value) {
  char text[64];
  // Seventeen significant digits let a double be read back exactly; 0.1 becomes
  // 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::vector<PngText> picture_texts(const std::string& program, const std::string& method, double origin_x,
                                   double origin_y, double side) {
  return {
      {"Software", program},
      {"Title", program + ": " + method},
      {"Method", method},
      {"Origin", format_number(origin_x) + " " + format_number(origin_y)},
      {"Side", format_number(side)},
  };
}

}  // namespace files
