#include "web/web_display.h"

#include <emscripten.h>

#include "display/screen_images.h"

namespace web {
namespace {

constexpr double kSliceMs = 10;
constexpr std::uint32_t kCallsPerClockRead = 512;

// The page's side of the display (page.js): it paints on the next animation frame.
EM_JS(void, page_present, (const std::uint8_t* rgba, const std::uint8_t* rgba_cursor, int width, int height), {
  Module.page.present(rgba, rgba_cursor, width, height);
});
// One turn of the browser's event loop, without the delay that timers would add.
EM_ASYNC_JS(void, page_yield, (), { await Module.page.yieldToBrowser(); });
// Resolves once the page has typed a key (or the break key).
EM_ASYNC_JS(void, page_wait_for_key, (), { await Module.page.waitForKey(); });

// The screen image's colours as the canvas's bytes: R, G, B, A a pixel.
void to_rgba(const display::IndexedImage& image, std::vector<std::uint8_t>& rgba) {
  rgba.resize(image.indices.size() * 4);
  for (std::size_t i = 0; i < image.indices.size(); ++i) {
    const std::uint32_t colour = image.palette_rgb[image.indices[i]];
    rgba[4 * i] = static_cast<std::uint8_t>(colour >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(colour);
    rgba[4 * i + 3] = 0xFF;
  }
}

}  // namespace

void WebDisplay::present(const pc::Screens& screens) {
  if (screens.revision() == m_shown_revision) return;
  m_shown_revision = screens.revision();
  display::IndexedImage image = display::screen_image(screens);
  to_rgba(image, m_rgba);
  const std::uint8_t* with_cursor = nullptr;
  if (screens.mode() == pc::VideoMode::text) {
    // The cursor blinks while the program waits, so the page gets both phases.
    display::draw_text_cursor(screens.text_screen(), image);
    to_rgba(image, m_rgba_cursor);
    with_cursor = m_rgba_cursor.data();
  }
  page_present(m_rgba.data(), with_cursor, image.width, image.height);
}

void WebDisplay::maybe_yield(const pc::Screens& screens) {
  if (++m_calls < kCallsPerClockRead) return;
  m_calls = 0;
  if (emscripten_get_now() - m_slice_start < kSliceMs) return;
  present(screens);
  page_yield();
  m_slice_start = emscripten_get_now();
}

void WebDisplay::poll_keys(const pc::Screens& screens, pc::Keyboard& keyboard) {
  maybe_yield(screens);
  m_keys.on_poll(keyboard);
}

void WebDisplay::pixel_plotted(const pc::Screens& screens, pc::Keyboard& keyboard) {
  m_keys.on_pixel(keyboard);
  maybe_yield(screens);
}

void WebDisplay::wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) {
  while (!m_keys.on_wait(keyboard)) {
    present(screens);
    page_wait_for_key();
  }
  m_slice_start = emscripten_get_now();
}

}  // namespace web
