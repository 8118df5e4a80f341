// The headless display: shows nothing, takes its keys from a key script, and writes
// snapshots of the screen on request. Time is counted in the machine's own events
// (key tests, plotted pixels, waits for a key), so a script replays to the pixel:
// a key arrives when the program waits for one, or, when the script times it, right
// after so many pixels or key tests.
#pragma once

#include <string>
#include <vector>

#include "display/display.h"
#include "display/headless/key_script.h"

namespace display {

struct HeadlessOptions {
  std::string program = "biomorph";  // names the program in messages on standard error
  std::string snapshot_folder = ".";
  bool can_show_graphics = true;  // false: graphics cannot start, as on a PC without an adapter
};

class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay(std::vector<ScriptItem> script, HeadlessOptions options);

  bool can_show_graphics() const override { return m_options.can_show_graphics; }
  void poll_keys(const pc::Screens& /*screens*/, pc::Keyboard& keyboard) override {
    if (m_timer == Timer::polls) {
      if (m_timer_left == 0) deliver_timed_key(keyboard);
      else --m_timer_left;
    }
  }
  void pixel_plotted(const pc::Screens& /*screens*/, pc::Keyboard& keyboard) override {
    if (m_timer == Timer::pixels && --m_timer_left == 0) deliver_timed_key(keyboard);
  }
  void wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) override;
  void shut_down(const pc::Screens& screens) override;

  // A failure is said on standard error at once; the headless display shows nothing else.
  void report_failure(const std::string& message) override;
  // A snapshot that could not be written; empty when none.
  std::string failure() const override { return m_error; }

 private:
  enum class Timer { none, pixels, polls };

  // Reads on from the script after a key has been delivered: snapshots are kept for the
  // next wait, and a timed key starts its count now.
  void look_ahead();
  void deliver(pc::Keyboard& keyboard, const ScriptItem& item);
  void deliver_timed_key(pc::Keyboard& keyboard);
  void write_pending_snapshots(const pc::Screens& screens);

  std::vector<ScriptItem> m_script;
  std::size_t m_next = 0;          // the next script item not yet looked at
  std::vector<std::string> m_pending_snapshots;
  Timer m_timer = Timer::none;
  std::uint64_t m_timer_left = 0;
  std::size_t m_timed_key = 0;     // index of the key the timer delivers
  HeadlessOptions m_options;
  std::string m_error;
  bool m_shut_down = false;
};

}  // namespace display
