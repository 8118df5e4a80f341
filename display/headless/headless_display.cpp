/*
 * Connects the key replay to the program: a wait for a key first saves the snapshots requested so
 * far, then delivers the next scripted key or ends the input. Shutting down saves the remainder.
 */
#include "display/headless/headless_display.h"

#include <cstdio>

#include "display/screen_files.h"
#include "files/printable.h"

namespace display {

HeadlessDisplay::HeadlessDisplay(keys::KeyScript script, HeadlessOptions options)
    : m_replay(std::move(script)), m_options(std::move(options)) {}

void HeadlessDisplay::write_pending_snapshots(const pc::Screens& screens) {
  for (const std::string& name : m_replay.take_snapshots()) {
    std::string error;
    if (write_snapshot(screens, m_options.snapshot_folder, name, error)) continue;
    report_failure(error);
    // Only the first failure is kept for failure(), though each is reported; the loop goes on to
    // the other names.
    if (m_error.empty()) m_error = error;
  }
}

void HeadlessDisplay::wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) {
  write_pending_snapshots(screens);
  if (const auto key = m_replay.on_wait()) keyboard.push(key->key);
  else keyboard.end_input();
}

void HeadlessDisplay::shut_down(const pc::Screens& screens) {
  if (m_shut_down) return;
  // Set before writing, so a second call writes nothing.
  m_shut_down = true;
  // Snapshots asked for after the last key show the screen as the program left it.
  write_pending_snapshots(screens);
}

void HeadlessDisplay::report_failure(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", m_options.program.c_str(), files::printable(message).c_str());
}

}  // namespace display
