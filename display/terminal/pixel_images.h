// The graphics screen as images in a terminal's pixel protocol, enlarged by a whole
// number so that every pixel stays exact: kitty graphics (zlib-compressed RGB), sixel
// (four colour registers) and iTerm2 inline images (a PNG). The picture is placed on
// whole cells, padded with black, and sent in bands of cell rows, so that a refresh
// sends only the rows that changed.
#pragma once

#include <optional>
#include <string>

#include "display/terminal/box_outline.h"
#include "display/terminal/capabilities.h"
#include "pc/graphics_screen.h"

namespace display::terminal {

// Where the enlarged screen stands: its top-left cell (0-based) and the cells it covers.
// With the cell size unknown the picture is one band at the top left.
struct PixelPlacement {
  int scale = 1;
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
  int cell_width_px = 0;  // 0 when unknown
  int cell_height_px = 0;

  int width_px() const { return cell_width_px > 0 ? columns * cell_width_px : pc::kGraphicsWidth * scale; }
  int band_height_px() const { return cell_height_px > 0 ? cell_height_px : pc::kGraphicsHeight * scale; }
  int bands() const { return cell_height_px > 0 ? rows : 1; }
  // The screen's rows that band `band` shows, from `first` to `last`.
  void screen_rows(int band, int& first, int& last) const;
};

// The largest image a sixel terminal draws when it does not say: xterm's own limit.
inline constexpr int kDefaultSixelLimitPx = 1000;

// The largest whole scale at which the picture fits both the terminal's `columns` x
// `rows` cells (`width_px` x `height_px` pixels, 0 when unknown) and the protocol's
// limit (`limit_*`, 0 when the terminal did not say), centred on whole cells. A sixel
// image leaves the bottom row free, since drawing there would scroll the screen.
PixelPlacement choose_pixel_placement(GraphicsProtocol protocol, int columns, int rows, int width_px, int height_px,
                                      int limit_width_px, int limit_height_px);

// The bytes that draw band `band` of the placement, the cursor already at its first
// cell. kitty: the band's own image, which replaces the one sent for the band before.
// With `box`, its outline is drawn over the screen's pixels in the image.
std::string pixel_band(GraphicsProtocol protocol, const pc::GraphicsScreen& screen, const PixelPlacement& placement,
                       int band, const std::optional<BoxOutline>& box = std::nullopt);

// Removes every kitty image (used when the screen returns to text).
inline constexpr char kKittyDeleteAll[] = "\x1b_Ga=d,q=2\x1b\\";

std::string base64(const std::uint8_t* data, std::size_t length);

}  // namespace display::terminal
