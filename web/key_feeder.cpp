#include "web/key_feeder.h"

namespace web {
namespace {

using display::ScriptItem;

ScriptItem as_script_item(const TypedKey& key) {
  const auto kind = key.kind == TypedKey::Kind::character  ? ScriptItem::Kind::key
                    : key.kind == TypedKey::Kind::extended ? ScriptItem::Kind::extended_key
                                                           : ScriptItem::Kind::break_key;
  return {kind, key.code, {}, 0};
}

}  // namespace

std::vector<TimedKey> timed_keys(const std::vector<ScriptItem>& items) {
  std::vector<TimedKey> keys;
  bool timed = false;
  TimedKey next;
  for (const ScriptItem& item : items) {
    switch (item.kind) {
      case ScriptItem::Kind::snap: break;
      case ScriptItem::Kind::after_pixels:
      case ScriptItem::Kind::after_polls:
        // Of timings in a row, the first one times the key that follows them.
        if (!timed) {
          timed = true;
          next.moment = item.kind == ScriptItem::Kind::after_pixels ? TimedKey::Moment::after_pixels
                                                                    : TimedKey::Moment::after_polls;
          next.count = item.kind == ScriptItem::Kind::after_pixels && item.count == 0 ? 1 : item.count;
        }
        break;
      case ScriptItem::Kind::key:
      case ScriptItem::Kind::extended_key:
      case ScriptItem::Kind::break_key:
        next.key.kind = item.kind == ScriptItem::Kind::key            ? TypedKey::Kind::character
                        : item.kind == ScriptItem::Kind::extended_key ? TypedKey::Kind::extended
                                                                      : TypedKey::Kind::break_key;
        next.key.code = item.code;
        keys.push_back(next);
        next = TimedKey{};
        timed = false;
        break;
    }
  }
  return keys;
}

bool append_to_script(std::string& script, const TimedKey& key) {
  std::string text;
  if (key.key.kind == TypedKey::Kind::break_key || !display::write_key(as_script_item(key.key), text)) return false;
  if (key.moment == TimedKey::Moment::after_polls) {
    script += "{after-polls " + std::to_string(key.count) + "}";
  } else if (key.moment == TimedKey::Moment::after_pixels) {
    script += "{after-pixels " + std::to_string(key.count) + "}";
  }
  script += text;
  return true;
}

void KeyFeeder::type(const TypedKey& key) {
  if (key.kind == TypedKey::Kind::break_key) {
    m_break = true;  // acted on at once, ahead of every key waiting
    return;
  }
  m_typed.push_back(key);
}

void KeyFeeder::deliver(pc::Keyboard& keyboard, const TypedKey& key, TimedKey::Moment moment, std::uint64_t count) {
  switch (key.kind) {
    case TypedKey::Kind::character: keyboard.push(key.code); break;
    case TypedKey::Kind::extended: keyboard.push_extended(key.code); break;
    case TypedKey::Kind::break_key: keyboard.push_break(); break;
  }
  append_to_script(m_script, {key, moment, count});
  m_polls_since_key = 0;
  m_pixels_since_key = 0;
}

bool KeyFeeder::deliver_break(pc::Keyboard& keyboard) {
  if (!m_break) return false;
  m_break = false;
  keyboard.push_break();
  return true;
}

void KeyFeeder::on_poll(pc::Keyboard& keyboard) {
  if (deliver_break(keyboard)) return;
  if (!m_replay.empty()) {
    const TimedKey& next = m_replay.front();
    if (next.moment == TimedKey::Moment::after_polls && m_polls_since_key == next.count) {
      const TimedKey key = next;
      m_replay.pop_front();
      deliver(keyboard, key.key, TimedKey::Moment::after_polls, key.count);
      return;
    }
  } else if (!m_typed.empty()) {
    const TypedKey key = m_typed.front();
    m_typed.pop_front();
    deliver(keyboard, key, TimedKey::Moment::after_polls, m_polls_since_key);
    return;
  }
  ++m_polls_since_key;
}

void KeyFeeder::on_pixel(pc::Keyboard& keyboard) {
  ++m_pixels_since_key;
  if (deliver_break(keyboard) || m_replay.empty()) return;
  const TimedKey& next = m_replay.front();
  if (next.moment == TimedKey::Moment::after_pixels && m_pixels_since_key == next.count) {
    const TimedKey key = next;
    m_replay.pop_front();
    deliver(keyboard, key.key, TimedKey::Moment::after_pixels, key.count);
  }
}

bool KeyFeeder::on_wait(pc::Keyboard& keyboard) {
  if (deliver_break(keyboard)) return true;
  if (!m_replay.empty()) {
    // The program waits before the key's moment came: the typist types now.
    const TimedKey key = m_replay.front();
    m_replay.pop_front();
    deliver(keyboard, key.key, TimedKey::Moment::on_wait, 0);
    return true;
  }
  if (m_typed.empty()) return false;
  const TypedKey key = m_typed.front();
  m_typed.pop_front();
  deliver(keyboard, key, TimedKey::Moment::on_wait, 0);
  return true;
}

}  // namespace web
