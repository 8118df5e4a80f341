// The keys that the web page gives the program: first the keys of a shared link, a key
// script replayed as the headless display replays one (keys/key_replay.h), then the
// keys typed in the page. Every key delivered is written down again as a key script,
// with its moment, so that a link made from it replays the session to the same picture.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "keys/key_replay.h"
#include "pc/keyboard.h"

namespace web {

class KeyFeeder {
 public:
  explicit KeyFeeder(keys::KeyScript replay = {}) : m_replay(std::move(replay)) {}

  // A key typed in the page (the break key acts at once). Typed keys wait until the
  // replayed ones are all given.
  void type(const pc::Key& key);

  // Called by the display at each key test that found no key, after each plotted
  // pixel, and when the program waits. Each pushes at most one key into `keyboard`;
  // on_wait returns false when it had none to give (the page must wait for a key).
  void on_poll(pc::Keyboard& keyboard);
  void on_pixel(pc::Keyboard& keyboard);
  bool on_wait(pc::Keyboard& keyboard);

  // The keys delivered so far, as a key script.
  const std::string& script() const { return m_script; }
  bool replaying() const { return m_replay.has_keys(); }
  // Whether keys wait to be given: the link's still to replay, or ones typed ahead.
  bool keys_waiting() const { return m_replay.has_keys() || !m_typed.empty(); }
  // Whether the next key test gives a typed key (or the break key).
  bool has_key_to_give() const { return m_break || (!m_replay.has_keys() && !m_typed.empty()); }

 private:
  void deliver(pc::Keyboard& keyboard, const keys::TimedKey& key);
  bool deliver_break(pc::Keyboard& keyboard);

  keys::KeyReplay m_replay;
  std::deque<pc::Key> m_typed;
  bool m_break = false;
  std::uint64_t m_polls_since_key = 0;  // the moment of a key typed during drawing
  std::string m_script;
};

}  // namespace web
