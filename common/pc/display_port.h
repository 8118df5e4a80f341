// The one port between the emulated PC and whatever shows it (the headless display,
// a terminal, a desktop window, a web page). The PC owns every state that is shown;
// a display reads it through a const Screens view and pushes the keys it receives
// into the Keyboard, and sees nothing else of the machine. Every method is called on
// the program's own thread, by the machine.
#pragma once

#include <cstdint>

#include "pc/cell_grid.h"
#include "pc/graphics_screen.h"
#include "pc/keyboard.h"

namespace pc {

enum class VideoMode { text, graphics };

// Where the programs draw their picture on the graphics screen, with the labels of its
// graph frame around it: a display that treats the picture apart from the text (a
// terminal aligning the labels to its edges) takes its place from here.
struct PictureArea {
  int left = 0;  // the first pixel column
  int top = 0;   // the first pixel row
  int size = 0;  // pixels a side
};
inline constexpr PictureArea kPictureArea{51, 0, 150};

// The screens as a display sees them: the text screen, the graphics screen and the
// mode in force, read-only.
class Screens {
 public:
  Screens(const CellGrid& text, const GraphicsScreen& graphics, const VideoMode& mode, const std::uint64_t& revision)
      : m_text(text), m_graphics(graphics), m_mode(mode), m_revision(revision) {}

  VideoMode mode() const { return m_mode; }
  const CellGrid& text_screen() const { return m_text; }
  const GraphicsScreen& graphics_screen() const { return m_graphics; }
  // The character grid of the mode in force (80 x 25 in text mode, 40 x 25 in graphics).
  const CellGrid& active_grid() const { return m_mode == VideoMode::graphics ? m_graphics.text() : m_text; }
  // Changes whenever anything shown changes, so that a display can skip a redraw.
  std::uint64_t revision() const { return m_revision; }

 private:
  const CellGrid& m_text;
  const GraphicsScreen& m_graphics;
  const VideoMode& m_mode;
  const std::uint64_t& m_revision;
};

class DisplayPort {
 public:
  virtual ~DisplayPort() = default;

  // Asked by initgraph the first time graphics start: whether this display can show
  // the graphics screen. A display that cannot makes the start fail, as a PC without
  // a graphics adapter would.
  virtual bool can_show_graphics() const = 0;

  // Called at every key test (kbhit) that finds no key waiting, about 250,000 times
  // a picture: it must cost a few nanoseconds when nothing has happened. A display
  // that has received keys pushes them into `keyboard` here.
  virtual void poll_keys(const Screens& screens, Keyboard& keyboard) = 0;

  // Called right after every pixel is plotted, 22,500 times for a whole picture. A
  // display may refresh what it shows here, at a pace of its own choosing, and may
  // push keys (a scripted key timed by pixels).
  virtual void pixel_plotted(const Screens& screens, Keyboard& keyboard) = 0;

  // Called when the program needs a key and none is waiting. The display first shows
  // the screen as it stands, then blocks until it has pushed at least one key or a
  // break into `keyboard`, or has ended its input (Keyboard::end_input).
  virtual void wait_for_key(const Screens& screens, Keyboard& keyboard) = 0;

  // Called after the screen switched between text mode and graphics mode.
  virtual void mode_changed(const Screens& /*screens*/) {}
};

}  // namespace pc
