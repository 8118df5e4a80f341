// Reading PNG files back, for comparing pictures with golden ones and checking what
// a written picture says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/png.h"

namespace testing_support {

// A decoded picture: 0xRRGGBB for every pixel, row by row from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
std::optional<RgbImage> read_png(const std::string& path);
std::vector<files::PngText> read_png_texts(const std::string& path);

}  // namespace testing_support
