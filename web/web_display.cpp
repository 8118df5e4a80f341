#include "web/web_display.h"

#include <emscripten.h>

#include "pc/machine.h"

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

// 0xAARRGGBB a pixel, as the window draws it, to the bytes R, G, B, A of the canvas.
void to_rgba(const display::Frame& frame, std::vector<std::uint8_t>& rgba) {
  rgba.resize(frame.argb.size() * 4);
  for (std::size_t i = 0; i < frame.argb.size(); ++i) {
    const std::uint32_t pixel = frame.argb[i];
    rgba[4 * i] = static_cast<std::uint8_t>(pixel >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(pixel >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(pixel);
    rgba[4 * i + 3] = static_cast<std::uint8_t>(pixel >> 24);
  }
}

}  // namespace

void WebDisplay::present(const pc::Machine& machine) {
  if (machine.revision() == m_shown_revision) return;
  m_shown_revision = machine.revision();
  display::compose_frame(machine, false, m_frame);
  to_rgba(m_frame, m_rgba);
  const std::uint8_t* with_cursor = nullptr;
  if (machine.mode() == pc::VideoMode::text) {
    // The cursor blinks while the program waits, so the page gets both phases.
    display::compose_frame(machine, true, m_frame);
    to_rgba(m_frame, m_rgba_cursor);
    with_cursor = m_rgba_cursor.data();
  }
  page_present(m_rgba.data(), with_cursor, m_frame.width, m_frame.height);
}

void WebDisplay::maybe_yield(pc::Machine& machine) {
  if (++m_calls < kCallsPerClockRead) return;
  m_calls = 0;
  const double now = emscripten_get_now();
  if (now - m_slice_start < kSliceMs) return;
  present(machine);
  page_yield();
  m_slice_start = emscripten_get_now();
}

void WebDisplay::poll_keys(pc::Machine& machine) {
  maybe_yield(machine);
  m_keys.on_poll(machine.keyboard());
}

void WebDisplay::pixel_plotted(pc::Machine& machine) {
  m_keys.on_pixel(machine.keyboard());
  maybe_yield(machine);
}

void WebDisplay::wait_for_key(pc::Machine& machine) {
  while (!m_keys.on_wait(machine.keyboard())) {
    present(machine);
    page_wait_for_key();
  }
  m_slice_start = emscripten_get_now();
}

}  // namespace web
