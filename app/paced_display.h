// Drawing at a watchable pace: a display that passes everything on to the display it
// wraps and, after each pixel, waits until the picture is no further on than the pace
// allows, either a number of pixels a second or about the pace of the original PC.
// The PC's pace is costed from what a pass of the picture's iteration computes, which
// it hears as each picture starts. The pixels and key tests the wrapped display sees
// are exactly the program's, so a key script timed by pixels stays exact.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "display/display.h"
#include "plot/picture.h"

namespace app {

// The pace asked for: pixels a second, or the PC's own.
struct Pace {
  double pixels_per_second = 0;  // with pc false
  bool pc = false;
};

// Reads "pc" or a whole number of pixels a second (1 to 10,000,000); nothing when the
// text is neither.
std::optional<Pace> parse_pace(const std::string& text);

// The PC's time for one pass of the iteration (its key test, its operations, the
// modulus) and for the rest of each pixel, in microseconds.
struct PcCost {
  double pass_us = 0;
  double pixel_us = 0;
};
PcCost pc_cost(const plot::Operations& pass);

// The pace's model of time, on no clock of its own: how long the drawing of a stretch
// (the pixels since drawing last started or was stopped) should have taken so far.
// The native paced display sleeps until then; the web page gives the browser its turns.
class PaceModel {
 public:
  explicit PaceModel(Pace pace) : m_pace(pace) {}

  // The PC's pace is costed from the picture's pass.
  void picture_starts(const plot::PictureInfo& info) {
    if (m_pace.pc) m_cost = pc_cost(info.pass);
  }
  // A key test: one pass of the iteration follows it.
  void key_tested() { m_owed_us += m_cost.pass_us; }
  // A pixel was plotted; true when it starts a stretch, whose time the caller then
  // takes from now.
  bool pixel_plotted();
  // The next pixel starts a new stretch (a wait for a key, a mode change, a key that
  // stops the drawing).
  void restart() { m_started = false; }
  // Microseconds from the stretch's start at which the last pixel is due.
  double owed_us() const { return m_owed_us; }

 private:
  Pace m_pace;
  PcCost m_cost;
  bool m_started = false;
  double m_owed_us = 0;
};

// Also the observer of pictures that the program's scan announces (see run_program).
class PacedDisplay : public display::Display, public plot::PictureObserver {
 public:
  // `poll_while_waiting`: the wrapped display may be asked for keys while the pace
  // waits (not for a display that counts key tests, as a key script does).
  PacedDisplay(std::unique_ptr<display::Display> inner, Pace pace, bool poll_while_waiting);

  bool can_show_graphics() const override { return m_inner->can_show_graphics(); }
  void poll_keys(const pc::Screens& screens, pc::Keyboard& keyboard) override {
    m_model.key_tested();
    m_inner->poll_keys(screens, keyboard);
  }
  void pixel_plotted(const pc::Screens& screens, pc::Keyboard& keyboard) override;
  void wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) override;
  void mode_changed(const pc::Screens& screens) override;
  void shut_down(const pc::Screens& screens) override { m_inner->shut_down(screens); }
  void picture_starts(const plot::PictureInfo& info) override { m_model.picture_starts(info); }
  void picture_stands(const plot::PictureInfo& /*info*/, const pc::GraphicsScreen& /*screen*/) override {}
  void report_failure(const std::string& message) override { m_inner->report_failure(message); }
  std::string failure() const override { return m_inner->failure(); }
  bool says_failures_on_standard_error() const override { return m_inner->says_failures_on_standard_error(); }
  bool keys_are_scripted() const override { return m_inner->keys_are_scripted(); }

 private:
  using Clock = std::chrono::steady_clock;

  std::unique_ptr<display::Display> m_inner;
  PaceModel m_model;
  bool m_poll_while_waiting;
  Clock::time_point m_start;  // when the stretch being drawn started
};

}  // namespace app
