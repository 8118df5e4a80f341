/*
 * Draws the screen of the current mode as palette indices, adds the text cursor when it is lit,
 * then turns each index into a pixel whose alpha bits are forced to opaque.
 */
#include "display/window/window_frame.h"

#include "display/screen_images.h"

namespace display {

void compose_frame(const pc::Screens& screens, bool cursor_lit, WindowFrame& frame) {
  constexpr std::uint32_t kOpaque = 0xFF000000;
  IndexedImage image = screen_image(screens);
  if (screens.mode() == pc::VideoMode::text && cursor_lit) draw_text_cursor(screens.text_screen(), image);
  frame.width = image.width;
  frame.height = image.height;
  frame.argb.resize(image.indices.size());
  for (std::size_t i = 0; i < image.indices.size(); ++i) frame.argb[i] = kOpaque | image.palette_rgb[image.indices[i]];
}

}  // namespace display
