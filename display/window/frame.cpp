#include "display/window/frame.h"

#include <array>

#include "pc/font.h"

namespace display {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;

void compose_text(const pc::CellGrid& grid, bool cursor_lit, Frame& frame) {
  frame.width = grid.columns() * 8;
  frame.height = grid.rows() * 8;
  frame.argb.assign(static_cast<std::size_t>(frame.width * frame.height), kOpaque | pc::kTextBackgroundRgb);
  const std::uint32_t ink = kOpaque | pc::kTextForegroundRgb;
  for (int row = 1; row <= grid.rows(); ++row) {
    for (int column = 1; column <= grid.columns(); ++column) {
      const pc::Glyph8x8& glyph = pc::kFont8x8[grid.at(column, row)];
      const bool cursor_here = cursor_lit && column == grid.cursor_column() && row == grid.cursor_row();
      for (int dy = 0; dy < 8; ++dy) {
        std::uint8_t bits = glyph[static_cast<std::size_t>(dy)];
        if (cursor_here && dy >= kCursorFirstLine) bits = 0xFF;
        std::uint32_t* out = &frame.argb[static_cast<std::size_t>(((row - 1) * 8 + dy) * frame.width + (column - 1) * 8)];
        for (int dx = 0; dx < 8; ++dx) {
          if (bits & (0x80 >> dx)) out[dx] = ink;
        }
      }
    }
  }
}

void compose_graphics(const pc::GraphicsScreen& screen, Frame& frame) {
  static constexpr std::array<std::uint32_t, 4> kArgb = {
      kOpaque | pc::kPaletteRgb[0], kOpaque | pc::kPaletteRgb[1], kOpaque | pc::kPaletteRgb[2],
      kOpaque | pc::kPaletteRgb[3]};
  frame.width = pc::kGraphicsWidth;
  frame.height = pc::kGraphicsHeight;
  frame.argb.resize(static_cast<std::size_t>(frame.width * frame.height));
  const auto& pixels = screen.pixels();
  for (std::size_t i = 0; i < pixels.size(); ++i) frame.argb[i] = kArgb[pixels[i] & 3];
}

}  // namespace

void compose_frame(const pc::Machine& machine, bool cursor_lit, Frame& frame) {
  if (machine.mode() == pc::VideoMode::graphics) {
    compose_graphics(machine.graphics_screen(), frame);
  } else {
    compose_text(machine.text_screen(), cursor_lit, frame);
  }
}

}  // namespace display
