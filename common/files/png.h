// PNG encoding of indexed images (through libspng), with text chunks that say what a
// picture shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/indexed_image.h"

namespace files {

struct PngText {
  std::string keyword;
  std::string text;
};

// Encodes at the smallest bit depth that holds the palette. Returns no bytes and sets
// `error` when encoding fails.
std::vector<std::uint8_t> encode_png(const IndexedImage& image, const std::vector<PngText>& texts, std::string& error);

}  // namespace files
