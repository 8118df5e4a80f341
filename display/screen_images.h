// The one drawing of the PC's screens as images: the graphics screen exactly, and the
// text screen with the 8 x 8 font in light grey on black. Picture files, snapshots,
// the window and the web page all show these same images.
#pragma once

#include "files/indexed_image.h"
#include "pc/cell_grid.h"
#include "pc/display_port.h"
#include "pc/graphics_screen.h"

namespace display {

using files::IndexedImage;

// The graphics screen exactly: 320 x 200, the four colours.
IndexedImage graphics_image(const pc::GraphicsScreen& screen);
// A text grid drawn with the 8 x 8 font, light grey (index 1) on black (index 0).
IndexedImage text_image(const pc::CellGrid& grid);
// The screen of the mode in force: the graphics screen, or the text screen.
IndexedImage screen_image(const pc::Screens& screens);

// The PC's cursor lights the two lowest lines of its cell, as its colour display
// shows it by default; the image's index 1 (the text colour) is used.
inline constexpr int kCursorFirstLine = 6;
void draw_text_cursor(const pc::CellGrid& grid, IndexedImage& image);

}  // namespace display
