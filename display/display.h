// What the application sees of a display: the PC's port (pc::DisplayPort), and the
// few things only the application asks for: shutting the display down on every way
// out, and hearing about failures that the display should tell the user about.
#pragma once

#include <string>

#include "pc/display_port.h"
#include "plot/picture.h"

namespace display {

class Display : public pc::DisplayPort {
 public:
  // Called by the application once before the program ends, on every way out (normal
  // end, end of input, break key, error). The display restores whatever it changed
  // outside the program (terminal settings, windows) and shows nothing after; a second
  // call does nothing.
  virtual void shut_down(const pc::Screens& /*screens*/) {}

  // Something went wrong that the user should know at once (a picture that could not
  // be saved); the session goes on. Each display says it in its own way.
  virtual void report_failure(const std::string& /*message*/) {}

  // Whether report_failure and the display's own failures are said on standard error
  // at once. When not (the terminal is in the display's hands, a window shows them in
  // its title), the application says them there once the display is shut down.
  virtual bool says_failures_on_standard_error() const { return false; }

  // Whether the keys come from a script that counts key tests and pixels (the headless
  // display), so that nothing may ask it for keys but the program itself.
  virtual bool keys_are_scripted() const { return false; }

  // The first failure the display itself met while the program ran (a snapshot or a
  // PrtSc that could not be written), for the exit status; empty when none. The display
  // tells the user of it as it happens, as report_failure does.
  virtual std::string failure() const { return {}; }

  // A display with a pointer hears of the pictures here, to know when one stands and
  // what it shows; nullptr for a display without one.
  virtual plot::PictureObserver* picture_observer() { return nullptr; }
};

}  // namespace display
