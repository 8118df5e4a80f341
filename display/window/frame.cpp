/*
 * Turns the machine's current screen, graphics or text, into opaque ARGB pixels by looking each
 * index up in the image's palette, then draws a lit cursor over text.
 */
#include "display/window/frame.h"

#include "display/png.h"

namespace display {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;

void compose_indexed(const IndexedImage& image, Frame& frame) {
  frame.width = image.width;
  frame.height = image.height;
  frame.argb.resize(image.indices.size());
  for (std::size_t i = 0; i < image.indices.size(); ++i) frame.argb[i] = kOpaque | image.palette_rgb[image.indices[i]];
}

// The PC's cursor: the lowest lines of its cell, lit in the text colour.
void draw_cursor(const pc::CellGrid& grid, Frame& frame) {
  const std::uint32_t ink = kOpaque | pc::kTextForegroundRgb;
  const int left = (grid.cursor_column() - 1) * 8;
  for (int dy = kCursorFirstLine; dy < 8; ++dy) {
    // Rows and columns count from 1: in a 640-wide frame, row 2, column 3, dy 7 starts at (8 + 7)
    // * 640 + 16 = 9616.
    std::uint32_t* out = &frame.argb[static_cast<std::size_t>(((grid.cursor_row() - 1) * 8 + dy) * frame.width + left)];
    for (int dx = 0; dx < 8; ++dx) out[dx] = ink;
  }
}

}  // namespace

void compose_frame(const pc::Machine& machine, bool cursor_lit, Frame& frame) {
  if (machine.mode() == pc::VideoMode::graphics) {
    compose_indexed(graphics_image(machine.graphics_screen()), frame);
  } else {
    compose_indexed(text_image(machine.text_screen()), frame);
    // Must come after compose_indexed, which rewrites every pixel and so also erases a cursor lit
    // in the previous frame.
    if (cursor_lit) draw_cursor(machine.text_screen(), frame);
  }
}

}  // namespace display
