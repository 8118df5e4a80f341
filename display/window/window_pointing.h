// Pointing in the window: SDL's mouse and wheel events over a standing picture, turned
// into the keys of the view they pick (explore::Pointer), the box drawn in the window's
// frame over the scaled picture while dragging, and the complex number under the
// pointer in the window's title.
#pragma once

#include <SDL.h>

#include <string>

#include "explore/pointing.h"
#include "pc/display_port.h"
#include "plot/picture.h"

namespace display {

class WindowPointing : public plot::PictureObserver {
 public:
  WindowPointing(explore::Limits limits, std::string title) : m_pointer(std::move(limits)), m_title(std::move(title)) {}

  void picture_starts(const plot::PictureInfo& /*info*/) override { m_pointer.picture_gone(); }
  void picture_stands(const plot::PictureInfo& info, const pc::GraphicsScreen& /*screen*/) override {
    m_pointer.picture_stands(info);
  }
  // The program waits for a key, none waiting: a picture that stood is pointed at from
  // now on, and the view pointed at while it was on its way, if any, is typed.
  void program_waits(pc::Keyboard& keyboard) {
    explore::type_keys(m_pointer.program_waits(keyboard.has_key()), keyboard);
  }
  // The screen left graphics: the picture is gone, and its place leaves the title.
  void mode_changed(SDL_Window* window) {
    m_pointer.picture_gone();
    show_coordinate(window, "");
  }

  // A key of the person's went into the keyboard: the picture is left by it.
  void person_typed() { m_pointer.picture_gone(); }

  // Handles `event` if it is the mouse's; true when the window must be drawn again.
  // Keys typed for the pointer go into `keyboard`, one view at a time.
  bool handle(const SDL_Event& event, SDL_Window* window, pc::Keyboard& keyboard);

  // Draws the box being dragged over the picture, in the renderer's logical size of
  // the graphics screen (320 x 240 for its 320 x 200 pixels).
  void draw_box(SDL_Renderer* renderer) const;

  // Says the render command of every view pointed at on standard error.
  void say_render_commands() const;

 private:
  void show_coordinate(SDL_Window* window, const std::string& coordinate);

  explore::Pointer m_pointer;
  std::string m_title;
  std::string m_shown_coordinate;
  explore::Point m_last{-1, -1};
};

}  // namespace display
