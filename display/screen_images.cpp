/*
 * Builds palette-indexed images from the machine's screens: graphics pixels are copied as they
 * stand, text is drawn glyph by glyph. The text image leaves the cursor out; draw_text_cursor adds
 * it afterwards to an image made from the same grid.
 */
#include "display/screen_images.h"

#include "pc/font.h"

namespace display {

IndexedImage graphics_image(const pc::GraphicsScreen& screen) {
  IndexedImage image;
  image.width = pc::kGraphicsWidth;
  image.height = pc::kGraphicsHeight;
  image.indices.assign(screen.pixels().begin(), screen.pixels().end());
  image.palette_rgb.assign(pc::kPaletteRgb.begin(), pc::kPaletteRgb.end());
  return image;
}

IndexedImage text_image(const pc::CellGrid& grid) {
  IndexedImage image;
  image.width = grid.columns() * 8;
  image.height = grid.rows() * 8;
  // Every pixel starts as background, so the loops below set only the lit ones.
  image.indices.assign(static_cast<std::size_t>(image.width * image.height), 0);
  image.palette_rgb = {pc::kTextBackgroundRgb, pc::kTextForegroundRgb};
  for (int row = 1; row <= grid.rows(); ++row) {
    for (int column = 1; column <= grid.columns(); ++column) {
      const pc::Glyph8x8& glyph = pc::kFont8x8[grid.at(column, row)];
      for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
          // The highest bit is the leftmost pixel: dx 0 tests 0x80, dx 7 tests 0x01.
          if (glyph[static_cast<std::size_t>(dy)] & (0x80 >> dx)) {
            const int x = (column - 1) * 8 + dx;
            const int y = (row - 1) * 8 + dy;
            image.indices[static_cast<std::size_t>(y * image.width + x)] = 1;
          }
        }
      }
    }
  }
  return image;
}

IndexedImage screen_image(const pc::Screens& screens) {
  return screens.mode() == pc::VideoMode::graphics ? graphics_image(screens.graphics_screen())
                                                   : text_image(screens.text_screen());
}

void draw_text_cursor(const pc::CellGrid& grid, IndexedImage& image) {
  const int left = (grid.cursor_column() - 1) * 8;
  for (int dy = kCursorFirstLine; dy < 8; ++dy) {
    const int y = (grid.cursor_row() - 1) * 8 + dy;
    for (int dx = 0; dx < 8; ++dx) image.indices[static_cast<std::size_t>(y * image.width + left + dx)] = 1;
  }
}

}  // namespace display
