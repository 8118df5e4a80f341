// Picture files: the screens as indexed PNG images (through libspng), with text chunks
// that say what a picture shows, and reading them back for comparisons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/cell_grid.h"
#include "pc/graphics_screen.h"

namespace display {

// An image of palette indices, row by row from the top.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint32_t> palette_rgb;  // 0xRRGGBB, at most 256 entries
};

struct PngText {
  std::string keyword;
  std::string text;
};

// The graphics screen exactly: 320 x 200, the four colours.
IndexedImage graphics_image(const pc::GraphicsScreen& screen);
// A text grid drawn with the 8 x 8 font, light grey on black.
IndexedImage text_image(const pc::CellGrid& grid);

// Encodes at the smallest bit depth that holds the palette. Returns no bytes and sets
// `error` when encoding fails.
std::vector<std::uint8_t> encode_png(const IndexedImage& image, const std::vector<PngText>& texts, std::string& error);

// Writes `bytes` to `path`. With `exclusive`, an existing file is never replaced:
// the call fails instead and sets `*existed` (when given).
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, bool exclusive, std::string& error,
                bool* existed = nullptr);

// A decoded picture: 0xRRGGBB for every pixel, row by row from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
std::optional<RgbImage> read_png(const std::string& path);
std::vector<PngText> read_png_texts(const std::string& path);

}  // namespace display
