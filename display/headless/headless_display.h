// The headless display: shows nothing, takes its keys from a key script, and writes
// snapshots of the screen on request. The script is replayed in the machine's own
// events (keys/key_replay.h), so it replays to the pixel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "keys/key_replay.h"

namespace display {

struct HeadlessOptions {
  std::string program = "biomorph";  // names the program in messages on standard error
  std::string snapshot_folder = ".";
  bool can_show_graphics = true;  // false: graphics cannot start, as on a PC without an adapter
};

class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay(keys::KeyScript script, HeadlessOptions options);

  bool can_show_graphics() const override { return m_options.can_show_graphics; }
  void poll_keys(const pc::Screens& /*screens*/, pc::Keyboard& keyboard) override {
    if (const auto key = m_replay.on_poll()) keyboard.push(key->key);
  }
  void pixel_plotted(const pc::Screens& /*screens*/, pc::Keyboard& keyboard) override {
    if (const auto key = m_replay.on_pixel()) keyboard.push(key->key);
  }
  void wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) override;
  void shut_down(const pc::Screens& screens) override;

  // A failure is said on standard error at once; the headless display shows nothing else.
  void report_failure(const std::string& message) override;
  bool says_failures_on_standard_error() const override { return true; }
  bool keys_are_scripted() const override { return true; }
  // A snapshot that could not be written; empty when none.
  std::string failure() const override { return m_error; }

 private:
  // The snapshots the script has asked for so far.
  void write_pending_snapshots(const pc::Screens& screens);

  keys::KeyReplay m_replay;
  HeadlessOptions m_options;
  std::string m_error;
  bool m_shut_down = false;
};

}  // namespace display
