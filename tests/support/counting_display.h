// A headless display that also counts the pixels plotted, for tests of where a
// picture stops.
#pragma once

#include "display/headless/headless_display.h"

namespace testing_support {

class CountingDisplay : public display::HeadlessDisplay {
 public:
  using HeadlessDisplay::HeadlessDisplay;
  void pixel_plotted(const pc::Screens& screens, pc::Keyboard& keyboard) override {
    ++m_pixels;
    HeadlessDisplay::pixel_plotted(screens, keyboard);
  }
  int pixels() const { return m_pixels; }

 private:
  int m_pixels = 0;
};

}  // namespace testing_support
