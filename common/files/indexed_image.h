// An image of palette indices: what the PNG encoder takes, and what the displays draw
// the PC's screens into.
#pragma once

#include <cstdint>
#include <vector>

namespace files {

// Row by row from the top.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint32_t> palette_rgb;  // 0xRRGGBB, at most 256 entries
};

}  // namespace files
