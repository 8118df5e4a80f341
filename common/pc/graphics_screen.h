// The 320 x 200 four-colour graphics screen: a colour number 0 to 3 for every pixel,
// and beside the pixels the 40 x 25 grid of the text printed while graphics are on.
// Printed text is drawn into the pixels as 8 x 8 glyphs in colour 3 on colour 0, and
// scrolling moves the pixels with the text, as the PC's graphics mode does.
#pragma once

#include <array>
#include <cstdint>

#include "pc/cell_grid.h"

namespace pc {

inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;
inline constexpr int kGraphicsTextColumns = 40;
inline constexpr int kGraphicsTextRows = 25;
inline constexpr std::uint8_t kTextColour = 3;

// The 24-bit colour of each of the four colour numbers (palette 1 at high intensity).
inline constexpr std::array<std::uint32_t, 4> kPaletteRgb = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
// The text screen's colours: light grey on black.
inline constexpr std::uint32_t kTextForegroundRgb = 0xAAAAAA;
inline constexpr std::uint32_t kTextBackgroundRgb = 0x000000;

class GraphicsScreen : private CellObserver {
 public:
  GraphicsScreen();
  GraphicsScreen(const GraphicsScreen&) = delete;
  GraphicsScreen& operator=(const GraphicsScreen&) = delete;

  // Every pixel colour 0, the text grid blank, the cursor at column 1, row 1.
  void clear();

  // Colours are kept to their low two bits, as the four-colour hardware keeps
  // only two bits a pixel: a colour number above 3 can never index past the palette.
  // A pixel off the screen is not drawn.
  void set_pixel(int x, int y, int colour) {
    if (x < 0 || x >= kGraphicsWidth || y < 0 || y >= kGraphicsHeight) return;
    m_pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)] = static_cast<std::uint8_t>(colour & 3);
  }
  std::uint8_t pixel(int x, int y) const { return m_pixels[static_cast<std::size_t>(y * kGraphicsWidth + x)]; }
  // All pixels, row by row from the top, kGraphicsWidth a row.
  const std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight>& pixels() const { return m_pixels; }

  // The text printed on the screen and its cursor.
  const CellGrid& text() const { return m_text; }
  CellGrid& text() { return m_text; }

 private:
  void cell_written(int column, int row, std::uint8_t byte) override;
  void scrolled_up() override;

  std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight> m_pixels{};
  CellGrid m_text;
};

}  // namespace pc
