// The interface between the emulated PC and whatever shows it: the headless display
// (scripted keys, snapshots), a real terminal, a desktop window. The PC owns every
// state that is shown (text screen, graphics screen, keyboard queue); a display pulls
// that state from the machine when it shows it and pushes the keys it receives.
// Every method is called on the program's own thread, by the machine.
#pragma once

namespace pc {
class Machine;
}

namespace display {

class Display {
 public:
  virtual ~Display() = default;

  // Asked by initgraph the first time graphics start: whether this display can show
  // the graphics screen. A display that cannot makes the start fail, as a PC without
  // a graphics adapter would.
  virtual bool can_show_graphics() const = 0;

  // Called at every key test (kbhit) that finds no key waiting, about 250,000 times
  // a picture: it must cost a few nanoseconds when nothing has happened. A display
  // that has received keys pushes them into machine.keyboard() here.
  virtual void poll_keys(pc::Machine& machine) = 0;

  // Called right after every pixel is plotted, 22,500 times for a whole picture. A
  // display may refresh what it shows here, at a pace of its own choosing.
  virtual void pixel_plotted(pc::Machine& machine) = 0;

  // Called when the program needs a key and none is waiting. The display first shows
  // the screen as it stands, then blocks until it has pushed at least one key or a
  // break into machine.keyboard(), or has ended its input (Keyboard::end_input).
  virtual void wait_for_key(pc::Machine& machine) = 0;

  // Called after the screen switched between text mode and graphics mode.
  virtual void mode_changed(pc::Machine& /*machine*/) {}

  // Called once before the program ends, on every way out (normal end, end of input,
  // break key, error). The display restores whatever it changed outside the program
  // (terminal settings, windows) and shows nothing after; a second call does nothing.
  virtual void shut_down(pc::Machine& /*machine*/) {}
};

}  // namespace display
