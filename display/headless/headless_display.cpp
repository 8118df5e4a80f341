#include "display/headless/headless_display.h"

#include <cstdio>

#include "display/screen_files.h"

namespace display {

HeadlessDisplay::HeadlessDisplay(std::vector<ScriptItem> script, HeadlessOptions options)
    : m_script(std::move(script)), m_options(std::move(options)) {
  look_ahead();
}

void HeadlessDisplay::look_ahead() {
  while (m_next < m_script.size() && m_script[m_next].kind == ScriptItem::Kind::snap) {
    m_pending_snapshots.push_back(m_script[m_next++].name);
  }
  if (m_next >= m_script.size()) return;
  const ScriptItem& item = m_script[m_next];
  if (item.kind != ScriptItem::Kind::after_pixels && item.kind != ScriptItem::Kind::after_polls) return;
  // The timing applies to the next key; snapshots between the two wait for the next wait.
  std::size_t key = m_next + 1;
  while (key < m_script.size() &&
         (m_script[key].kind == ScriptItem::Kind::snap || m_script[key].kind == ScriptItem::Kind::after_pixels ||
          m_script[key].kind == ScriptItem::Kind::after_polls)) {
    if (m_script[key].kind == ScriptItem::Kind::snap) m_pending_snapshots.push_back(m_script[key].name);
    ++key;
  }
  m_next = key;
  if (key >= m_script.size()) return;  // a timing with no key after it times nothing
  m_timer = item.kind == ScriptItem::Kind::after_pixels ? Timer::pixels : Timer::polls;
  m_timer_left = item.count;
  m_timed_key = key;
  if (m_timer == Timer::pixels && m_timer_left == 0) m_timer_left = 1;  // right after the next pixel
}

void HeadlessDisplay::deliver(pc::Keyboard& keyboard, const ScriptItem& item) {
  switch (item.kind) {
    case ScriptItem::Kind::key: keyboard.push(item.code); break;
    case ScriptItem::Kind::extended_key: keyboard.push_extended(item.code); break;
    case ScriptItem::Kind::break_key: keyboard.push_break(); break;
    default: break;
  }
}

void HeadlessDisplay::deliver_timed_key(pc::Keyboard& keyboard) {
  m_timer = Timer::none;
  deliver(keyboard, m_script[m_timed_key]);
  m_next = m_timed_key + 1;
  look_ahead();
}

void HeadlessDisplay::write_pending_snapshots(const pc::Screens& screens) {
  for (const std::string& name : m_pending_snapshots) {
    std::string error;
    if (!write_snapshot(screens, m_options.snapshot_folder, name, error) && m_error.empty()) m_error = error;
  }
  m_pending_snapshots.clear();
}

void HeadlessDisplay::wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) {
  write_pending_snapshots(screens);
  if (m_timer != Timer::none) {
    // The program waits before the timed moment came: the typist types now.
    deliver_timed_key(keyboard);
    return;
  }
  if (m_next >= m_script.size()) {
    keyboard.end_input();
    return;
  }
  deliver(keyboard, m_script[m_next++]);
  look_ahead();
}

void HeadlessDisplay::shut_down(const pc::Screens& screens) {
  if (m_shut_down) return;
  m_shut_down = true;
  // Snapshots asked for after the last key show the screen as the program left it.
  write_pending_snapshots(screens);
}

void HeadlessDisplay::report_failure(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", m_options.program.c_str(), message.c_str());
}

}  // namespace display
