#include "web/web_display.h"

#include <emscripten.h>

#include "display/screen_files.h"
#include "display/screen_images.h"

namespace web {
namespace {

constexpr double kSliceMs = 10;
// The turns of the event loop that a slice ends with give the browser no chance to
// paint; this often it gets one.
constexpr double kPaintTurnMs = 100;
constexpr std::uint32_t kCallsPerClockRead = 512;
// The longest wait for a paced pixel in one turn: typed keys are looked for this often.
constexpr double kLongestPaceWaitMs = 20;

// The page's side of the display (page.js): it paints on the next animation frame, and
// mirrors the character grid (its rows as UTF-8, then "cursor COL ROW") as text.
EM_JS(void, page_present,
      (const std::uint8_t* rgba, const std::uint8_t* rgba_cursor, int width, int height, const char* text), {
        Module.page.present(rgba, rgba_cursor, width, height, UTF8ToString(text));
      });
// One turn of the browser's event loop, without the delay that timers would add.
EM_ASYNC_JS(void, page_yield, (), { await Module.page.yieldToBrowser(); });
// A turn of the event loop after the browser has painted (or 100 ms, where it does not
// paint, as in a hidden tab).
EM_ASYNC_JS(void, page_paint_turn, (), { await Module.page.paintTurn(); });
// The browser's turns for up to `ms` milliseconds, ended early by a key typed.
EM_ASYNC_JS(void, page_pause, (double ms), { await Module.page.pause(ms); });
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
  m_text = display::grid_text(screens.active_grid());
  page_present(m_rgba.data(), with_cursor, image.width, image.height, m_text.c_str());
}

void WebDisplay::set_pace(const std::optional<app::Pace>& pace) {
  if (pace) {
    m_pace.emplace(*pace);
    if (m_picture) m_pace->picture_starts(*m_picture);
  } else {
    m_pace.reset();
  }
}

void WebDisplay::picture_starts(const plot::PictureInfo& info) {
  m_picture = info;
  if (m_pace) m_pace->picture_starts(info);
}

void WebDisplay::yield(const pc::Screens& screens) {
  present(screens);
  if (emscripten_get_now() - m_last_paint_turn >= kPaintTurnMs) {
    page_paint_turn();
    m_last_paint_turn = emscripten_get_now();
  } else {
    page_yield();
  }
  m_slice_start = emscripten_get_now();
}

void WebDisplay::maybe_yield(const pc::Screens& screens) {
  if (++m_calls < kCallsPerClockRead) return;
  m_calls = 0;
  if (emscripten_get_now() - m_slice_start >= kSliceMs) yield(screens);
}

void WebDisplay::keep_pace(const pc::Screens& screens) {
  if (m_pace->pixel_plotted()) m_stretch_start = emscripten_get_now();
  for (;;) {
    if (m_keys.has_key_to_give()) {
      // The key stops the drawing at the next key test: no more waiting for this stretch.
      m_pace->restart();
      return;
    }
    const double wait_ms = m_stretch_start + m_pace->owed_us() / 1000 - emscripten_get_now();
    if (wait_ms <= 0) return;
    present(screens);
    page_pause(wait_ms < kLongestPaceWaitMs ? wait_ms : kLongestPaceWaitMs);
    m_slice_start = emscripten_get_now();
  }
}

void WebDisplay::poll_keys(const pc::Screens& screens, pc::Keyboard& keyboard) {
  if (m_pace) m_pace->key_tested();
  maybe_yield(screens);
  m_keys.on_poll(keyboard);
}

void WebDisplay::pixel_plotted(const pc::Screens& screens, pc::Keyboard& keyboard) {
  m_keys.on_pixel(keyboard);
  if (m_pace && !keyboard.has_key() && !keyboard.break_pending()) keep_pace(screens);
  maybe_yield(screens);  // a pace faster than the machine waits for nothing
}

void WebDisplay::wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) {
  if (m_program_waits) m_program_waits();
  if (m_pace) m_pace->restart();
  // A long link's keys are replayed in slices, the screen painted between them.
  if (m_keys.replaying() && emscripten_get_now() - m_slice_start >= kSliceMs) yield(screens);
  bool waited = false;
  while (!m_keys.on_wait(keyboard)) {
    present(screens);
    page_wait_for_key();
    waited = true;
  }
  // After a wait for the typist, the work that follows has a fresh slice.
  if (waited) m_slice_start = m_last_paint_turn = emscripten_get_now();
}

void WebDisplay::mode_changed(const pc::Screens& screens) {
  if (m_pace) m_pace->restart();
  present(screens);
}

}  // namespace web
