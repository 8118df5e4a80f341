#include "keys/key_replay.h"

namespace keys {
namespace {

bool is_timing(const ScriptItem& item) {
  return item.kind == ScriptItem::Kind::after_pixels || item.kind == ScriptItem::Kind::after_polls;
}

}  // namespace

KeyReplay::KeyReplay(KeyScript script) : m_script(std::move(script)) { read_ahead(); }

void KeyReplay::read_ahead() {
  m_next.reset();
  m_timed = false;
  std::optional<ScriptItem> item = m_script.next();
  for (; item && item->kind == ScriptItem::Kind::snap; item = m_script.next()) m_snapshots.push_back(item->name);
  if (!item) return;
  if (!is_timing(*item)) {
    m_next = std::move(item);
    return;
  }
  const ScriptItem timing = *item;
  // The first timing times the next key; snapshots on the way wait for the next wait.
  for (item = m_script.next(); item && item->kind != ScriptItem::Kind::key; item = m_script.next()) {
    if (item->kind == ScriptItem::Kind::snap) m_snapshots.push_back(item->name);
  }
  if (!item) return;  // a timing with no key after it times nothing
  const bool by_pixels = timing.kind == ScriptItem::Kind::after_pixels;
  m_timed = true;
  // {after-pixels 0} is right after the next pixel.
  m_left = by_pixels && timing.count == 0 ? 1 : timing.count;
  m_timed_key = {item->key, by_pixels ? TimedKey::Moment::after_pixels : TimedKey::Moment::after_polls, m_left};
}

TimedKey KeyReplay::give_timed() {
  const TimedKey key = m_timed_key;
  read_ahead();
  return key;
}

std::optional<TimedKey> KeyReplay::on_poll() {
  if (!m_timed || m_timed_key.moment != TimedKey::Moment::after_polls) return std::nullopt;
  if (m_left == 0) return give_timed();
  --m_left;
  return std::nullopt;
}

std::optional<TimedKey> KeyReplay::on_pixel() {
  if (!m_timed || m_timed_key.moment != TimedKey::Moment::after_pixels) return std::nullopt;
  if (--m_left == 0) return give_timed();
  return std::nullopt;
}

std::optional<TimedKey> KeyReplay::on_wait() {
  // The program waits before the key's moment came: the typist types now.
  std::optional<TimedKey> key = take_next();
  if (key) *key = {key->key, TimedKey::Moment::on_wait, 0};
  return key;
}

std::optional<TimedKey> KeyReplay::take_next() {
  if (m_timed) return give_timed();
  if (!m_next) return std::nullopt;
  const TimedKey key{m_next->key, TimedKey::Moment::on_wait, 0};
  read_ahead();
  return key;
}

std::vector<TimedKey> timed_keys(KeyScript script) {
  std::vector<TimedKey> keys;
  KeyReplay replay(std::move(script));
  while (std::optional<TimedKey> key = replay.take_next()) keys.push_back(*key);
  return keys;
}

}  // namespace keys
