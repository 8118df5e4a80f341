// PNG encoding of indexed images (through libspng), with text chunks that say what a
// picture shows, and reading PNG files back for comparisons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/screen_images.h"

namespace display {

struct PngText {
  std::string keyword;
  std::string text;
};

// Encodes at the smallest bit depth that holds the palette. Returns no bytes and sets
// `error` when encoding fails.
std::vector<std::uint8_t> encode_png(const IndexedImage& image, const std::vector<PngText>& texts, std::string& error);

// A decoded picture: 0xRRGGBB for every pixel, row by row from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
std::optional<RgbImage> read_png(const std::string& path);
std::vector<PngText> read_png_texts(const std::string& path);

}  // namespace display
