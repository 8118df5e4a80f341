/*
 * Gives the program its keys one at a time: a pending break first, then the replayed script, then
 * keys typed in the page. Ordinary keys go through deliver, which also records them with their
 * moment and restarts the poll count; a break is pushed but not recorded.
 */
#include "web/key_feeder.h"

namespace web {

using keys::TimedKey;

void KeyFeeder::type(const pc::Key& key) {
  if (key.is_break) {
    m_break = true;  // acted on at once, ahead of every key waiting
    return;
  }
  m_typed.push_back(key);
}

void KeyFeeder::deliver(pc::Keyboard& keyboard, const TimedKey& key) {
  keyboard.push(key.key);
  keys::append_to_script(m_script, key);
  m_polls_since_key = 0;
}

bool KeyFeeder::deliver_break(pc::Keyboard& keyboard) {
  if (!m_break) return false;
  m_break = false;
  keyboard.push_break();
  return true;
}

void KeyFeeder::on_poll(pc::Keyboard& keyboard) {
  if (deliver_break(keyboard)) return;
  if (m_replay.has_keys()) {
    if (const auto key = m_replay.on_poll()) {
      deliver(keyboard, *key);
      return;
    }
  } else if (!m_typed.empty()) {
    const pc::Key key = m_typed.front();
    m_typed.pop_front();
    deliver(keyboard, {key, TimedKey::Moment::after_polls, m_polls_since_key});
    return;
  }
  // Reached only when this test gave nothing, so a key typed after three empty tests is recorded
  // with 3.
  ++m_polls_since_key;
}

void KeyFeeder::on_pixel(pc::Keyboard& keyboard) {
  if (deliver_break(keyboard)) return;
  // Typed keys are not given here; they wait for on_poll or on_wait.
  if (const auto key = m_replay.on_pixel()) deliver(keyboard, *key);
}

bool KeyFeeder::on_wait(pc::Keyboard& keyboard) {
  if (deliver_break(keyboard)) return true;
  if (const auto key = m_replay.on_wait()) {
    deliver(keyboard, *key);
    return true;
  }
  if (m_typed.empty()) return false;
  const pc::Key key = m_typed.front();
  m_typed.pop_front();
  deliver(keyboard, {key, TimedKey::Moment::on_wait, 0});
  return true;
}

}  // namespace web
