// The graphics screen as one image in a terminal's pixel protocol, enlarged by a whole
// number so that every pixel stays exact: kitty graphics (zlib-compressed, about 6 KB a
// frame where libchafa's raw RGBA would be over 300 KB), sixel (four colour registers)
// and iTerm2 inline images (a PNG). Each is shown at the cursor.
#pragma once

#include <string>

#include "display/terminal/capabilities.h"
#include "pc/graphics_screen.h"

namespace display::terminal {

// Sixel images are drawn in bands of six rows: the screen's 200 rows take the room of 204.
inline constexpr int kSixelHeight = 204;

// The largest whole scale at which the picture fits the text area (width_px x height_px),
// leaving one cell row free below a sixel image, which moves the cursor under it.
// 1 when the sizes are unknown.
int choose_pixel_scale(GraphicsProtocol protocol, int width_px, int height_px, int cell_height_px);

// The image, in the protocol's bytes, for the cursor's position. The cursor stays
// where it was (kitty, iTerm2) or moves below the image (sixel).
std::string kitty_image(const pc::GraphicsScreen& screen, int scale);
std::string sixel_image(const pc::GraphicsScreen& screen, int scale);
std::string iterm_image(const pc::GraphicsScreen& screen, int scale);
std::string pixel_image(GraphicsProtocol protocol, const pc::GraphicsScreen& screen, int scale);

// Removes every kitty image (used when the screen returns to text).
inline constexpr char kKittyDeleteAll[] = "\x1b_Ga=d,q=2\x1b\\";

}  // namespace display::terminal
