/*
 * Keeps the pixels in step with the text grid by observing it: a written cell is drawn as a glyph,
 * and a scroll moves the pixels too. clear() blanks both, since the grid does not report being
 * cleared.
 */
#include "pc/graphics_screen.h"

#include <algorithm>

#include "pc/font.h"

namespace pc {

GraphicsScreen::GraphicsScreen() : m_text(kGraphicsTextColumns, kGraphicsTextRows) { m_text.set_observer(this); }

void GraphicsScreen::clear() {
  m_pixels.fill(0);
  m_text.clear();
}

void GraphicsScreen::cell_written(int column, int row, std::uint8_t byte) {
  const Glyph8x8& glyph = kFont8x8[byte];
  const int left = 8 * (column - 1);
  const int top = 8 * (row - 1);
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      const bool lit = (glyph[static_cast<std::size_t>(dy)] & (0x80 >> dx)) != 0;
      // Unlit pixels are written as well, which wipes whatever the cell showed before.
      set_pixel(left + dx, top + dy, lit ? kTextColour : 0);
    }
  }
}

void GraphicsScreen::scrolled_up() {
  // One text row is 8 pixel rows: 8 * 320 = 2560 bytes, at one byte a pixel.
  constexpr std::size_t row_bytes = static_cast<std::size_t>(8 * kGraphicsWidth);
  std::copy(m_pixels.begin() + row_bytes, m_pixels.end(), m_pixels.begin());
  std::fill(m_pixels.end() - row_bytes, m_pixels.end(), static_cast<std::uint8_t>(0));
}

}  // namespace pc
