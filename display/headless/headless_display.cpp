#include "display/headless/headless_display.h"

#include <cstdio>

#include "display/screen_files.h"
#include "files/printable.h"

namespace display {

HeadlessDisplay::HeadlessDisplay(KeyScript script, HeadlessOptions options)
    : m_script(std::move(script)), m_options(std::move(options)) {
  look_ahead();
}

const ScriptItem* HeadlessDisplay::peek() {
  if (!m_ahead) m_ahead = m_script.next();
  return m_ahead ? &*m_ahead : nullptr;
}

ScriptItem HeadlessDisplay::take() {
  peek();
  ScriptItem item = std::move(*m_ahead);
  m_ahead.reset();
  return item;
}

void HeadlessDisplay::look_ahead() {
  using Kind = ScriptItem::Kind;
  while (const ScriptItem* item = peek()) {
    if (item->kind != Kind::snap) break;
    m_pending_snapshots.push_back(take().name);
  }
  const ScriptItem* timing = peek();
  if (timing == nullptr || (timing->kind != Kind::after_pixels && timing->kind != Kind::after_polls)) return;
  const ScriptItem first = take();
  // The timing applies to the next key; snapshots between the two wait for the next wait.
  while (const ScriptItem* item = peek()) {
    if (item->kind == Kind::snap) m_pending_snapshots.push_back(item->name);
    else if (item->kind != Kind::after_pixels && item->kind != Kind::after_polls) break;
    take();
  }
  if (peek() == nullptr) return;  // a timing with no key after it times nothing
  m_timer = first.kind == Kind::after_pixels ? Timer::pixels : Timer::polls;
  m_timer_left = first.count;
  m_timed_key = take();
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
  deliver(keyboard, m_timed_key);
  look_ahead();
}

void HeadlessDisplay::write_pending_snapshots(const pc::Screens& screens) {
  for (const std::string& name : m_pending_snapshots) {
    std::string error;
    if (write_snapshot(screens, m_options.snapshot_folder, name, error)) continue;
    report_failure(error);
    if (m_error.empty()) m_error = error;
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
  if (peek() == nullptr) {
    keyboard.end_input();
    return;
  }
  deliver(keyboard, take());
  look_ahead();
}

void HeadlessDisplay::shut_down(const pc::Screens& screens) {
  if (m_shut_down) return;
  m_shut_down = true;
  // Snapshots asked for after the last key show the screen as the program left it.
  write_pending_snapshots(screens);
}

void HeadlessDisplay::report_failure(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", m_options.program.c_str(), files::printable(message).c_str());
}

}  // namespace display
