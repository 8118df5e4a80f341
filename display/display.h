// What the application sees of a display: the PC's port (pc::DisplayPort), and the
// few things only the application asks for: shutting the display down on every way
// out, and hearing about failures that the display should tell the user about.
#pragma once

#include <string>

#include "pc/display_port.h"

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

  // The first failure the display itself met while the program ran (a snapshot or a
  // PrtSc that could not be written), for the exit status; empty when none.
  virtual std::string failure() const { return {}; }
};

}  // namespace display
