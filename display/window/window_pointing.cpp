/*
 * Translates SDL mouse events into calls on the pointer, types the keys it answers with into the
 * PC keyboard, and draws its drag box. Positions are converted to graphics-screen pixels first,
 * and the last one is kept because the wheel steps are applied there. The result of handle tells
 * the caller whether the box may have changed on screen; title updates need no redraw.
 */
#include "display/window/window_pointing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "files/printable.h"

namespace display {
namespace {

constexpr int kMostWheelSteps = 64;

// Logical coordinates (the graphics screen at its 4:3 shape, 320 x 240) to its pixels;
// SDL hands mouse events over in the renderer's logical size.
explore::Point screen_pixel(int x, int y) {
  // Takes the centre of the logical pixel and squeezes y by 200/240: y = 239 becomes 239.5 * 200 /
  // 240, about 199.6, still inside the last row.
  return {x + 0.5, (y + 0.5) * pc::kGraphicsHeight / (pc::kGraphicsWidth * 3.0 / 4)};
}

}  // namespace

bool WindowPointing::handle(const SDL_Event& event, SDL_Window* window, pc::Keyboard& keyboard) {
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      m_last = screen_pixel(event.motion.x, event.motion.y);
      const bool dragging = m_pointer.box().has_value();
      m_pointer.move(m_last);
      show_coordinate(window, m_pointer.coordinate(m_last));
      // A box that this move removed also needs a redraw, to erase it, so the state before the
      // move counts too.
      return dragging || m_pointer.box().has_value();
    }
    case SDL_MOUSEBUTTONDOWN:
      m_last = screen_pixel(event.button.x, event.button.y);
      if (event.button.button == SDL_BUTTON_LEFT) {
        m_pointer.press(m_last);
      } else if (event.button.button == SDL_BUTTON_RIGHT || event.button.button == SDL_BUTTON_X1) {
        explore::type_keys(m_pointer.back(), keyboard);
      } else if (event.button.button == SDL_BUTTON_X2) {
        explore::type_keys(m_pointer.forward(), keyboard);
      }
      return false;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      m_last = screen_pixel(event.button.x, event.button.y);
      explore::type_keys(m_pointer.release(m_last), keyboard);
      return true;
    case SDL_MOUSEWHEEL: {
      const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      // Each notch a step; past a few dozen the side is at its limit either way.
      for (int step = 0; step < std::min(std::abs(steps), kMostWheelSteps); ++step) {
        explore::type_keys(m_pointer.wheel(m_last, steps > 0), keyboard);
      }
      return false;
    }
    default: return false;
  }
}

void WindowPointing::show_coordinate(SDL_Window* window, const std::string& coordinate) {
  // Without a window the text is not recorded, so a later call with one still sets the title.
  if (coordinate == m_shown_coordinate || window == nullptr) return;
  m_shown_coordinate = coordinate;
  const std::string title = coordinate.empty() ? m_title : m_title + " - " + coordinate;
  SDL_SetWindowTitle(window, title.c_str());
}

void WindowPointing::draw_box(SDL_Renderer* renderer) const {
  const std::optional<explore::Square> box = m_pointer.box();
  if (!box) return;
  // Around the whole pixels that the box touches, one logical pixel wide.
  const double to_logical = pc::kGraphicsWidth * 3.0 / 4 / pc::kGraphicsHeight;
  // With a factor of 1.2, a box from y 11.7 to 20.3 touches rows 11 to 20: top is floor(13.2) =
  // 13, bottom is floor(21 * 1.2) = 25, and the height of 12 covers logical rows 13 to 24.
  const int left = static_cast<int>(std::floor(box->left));
  const int right = static_cast<int>(std::floor(box->right));
  const int top = static_cast<int>(std::floor(std::floor(box->top) * to_logical));
  const int bottom = static_cast<int>(std::floor((std::floor(box->bottom) + 1) * to_logical));
  const SDL_Rect rect{left, top, right - left + 1, bottom - top};
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderDrawRect(renderer, &rect);
}

void WindowPointing::say_render_commands() const {
  for (const std::string& command : m_pointer.render_commands()) {
    std::fprintf(stderr, "%s\n", files::printable(command).c_str());
  }
}

}  // namespace display
