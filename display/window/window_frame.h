// The picture that the window shows of the PC's screen: the screen image of the mode in
// force (the same drawing as the picture files), with the cursor drawn over the text
// screen when it is lit, as ARGB pixels for an SDL texture. Pure code, so that every
// pixel can be checked without a window.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/display_port.h"

namespace display {

// One picture, 0xAARRGGBB a pixel (SDL_PIXELFORMAT_ARGB8888), row by row from the top.
struct WindowFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;

  std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y * width + x)]; }
};

// The PC's text mode is 640 x 200 pixels: 80 x 25 cells of 8 x 8.
inline constexpr int kTextFrameWidth = 640;
inline constexpr int kTextFrameHeight = 200;

// Called by the window display whenever it presents: fills `frame` (resized as needed)
// with the screen of the mode in force. `cursor_lit` is the blink phase; the cursor
// only shows in text mode, as the PC's graphics mode has none.
void compose_frame(const pc::Screens& screens, bool cursor_lit, WindowFrame& frame);

}  // namespace display
