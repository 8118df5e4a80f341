// The keys that the web page gives the program, in the order and at the moments the
// headless display's key script would give them: first the keys of a shared link
// (a key script, replayed to the key test or pixel), then the keys typed in the page.
// Every key delivered is written down again as a key script, with its moment, so that
// a link made from it replays the session to the same picture.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "display/headless/key_script.h"
#include "pc/keyboard.h"

namespace web {

// One key as the page gives it: a character code, a key without a character (0 and a
// scan code), or the break key.
struct TypedKey {
  enum class Kind { character, extended, break_key };
  Kind kind = Kind::character;
  std::uint8_t code = 0;

  bool operator==(const TypedKey&) const = default;
};

// When a key arrives: when the program next waits for one, or during drawing, right
// at the key test or pixel counted from the key before it.
struct TimedKey {
  enum class Moment { on_wait, after_polls, after_pixels };
  TypedKey key;
  Moment moment = Moment::on_wait;
  std::uint64_t count = 0;

  bool operator==(const TimedKey&) const = default;
};

// The keys of a parsed key script with their moments; snapshots are left out, since
// the page has no folder to write them to.
std::vector<TimedKey> timed_keys(const std::vector<display::ScriptItem>& items);

// Appends one delivered key to `script` in the key script's own notation. The break
// key, and keys that the notation cannot name (a key without a character held with
// Shift, Ctrl or Alt; Ctrl-Enter), are not written: false then.
bool append_to_script(std::string& script, const TimedKey& key);

class KeyFeeder {
 public:
  explicit KeyFeeder(std::vector<TimedKey> replay = {}) : m_replay(replay.begin(), replay.end()) {}

  // A key typed in the page. Typed keys wait until the replayed ones are all given.
  void type(const TypedKey& key);

  // Called by the display at each key test that found no key, after each plotted
  // pixel, and when the program waits. Each pushes at most one key into `keyboard`;
  // on_wait returns false when it had none to give (the page must wait for a key).
  void on_poll(pc::Keyboard& keyboard);
  void on_pixel(pc::Keyboard& keyboard);
  bool on_wait(pc::Keyboard& keyboard);

  // The keys delivered so far, as a key script.
  const std::string& script() const { return m_script; }
  bool replaying() const { return !m_replay.empty(); }
  // Whether the next key test gives a typed key (or the break key).
  bool has_key_to_give() const { return m_break || (m_replay.empty() && !m_typed.empty()); }

 private:
  void deliver(pc::Keyboard& keyboard, const TypedKey& key, TimedKey::Moment moment, std::uint64_t count);
  bool deliver_break(pc::Keyboard& keyboard);

  std::deque<TimedKey> m_replay;
  std::deque<TypedKey> m_typed;
  bool m_break = false;
  std::uint64_t m_polls_since_key = 0;
  std::uint64_t m_pixels_since_key = 0;
  std::string m_script;
};

}  // namespace web
