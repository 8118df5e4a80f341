// The replay of a key script: which key comes next and at which moment, counted in the
// machine's own events since the key before (key tests that found no key, plotted
// pixels, waits for a key), so that a script replays to the pixel. A key comes when
// the program waits for one, or, when the script times it, right after so many pixels
// ({after-pixels N}, 0 counting as 1) or key tests ({after-polls N}); of several
// timings in a row the first times the key, and a timing with no key after it times
// nothing. The headless display and the web page's links both replay through it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "keys/key_script.h"

namespace keys {

class KeyReplay {
 public:
  explicit KeyReplay(KeyScript script = {});

  // Each of the machine's events; each gives at most one key, with the moment that
  // brought it.
  std::optional<TimedKey> on_poll();
  std::optional<TimedKey> on_pixel();
  // The program waits: the next key now, whatever its timing (the typist types now);
  // nothing when the script has no key left.
  std::optional<TimedKey> on_wait();

  // The next key with the moment the script gives it (on_wait when it is untimed),
  // whatever the events: for writing a script's keys again.
  std::optional<TimedKey> take_next();

  // Whether a key is left to give.
  bool has_keys() const { return m_timed || m_next.has_value(); }

  // The {snap NAME} items read so far and not yet taken, in order. Those read with a
  // key are read as that key is given, so they show the screen that the key finds.
  std::vector<std::string> take_snapshots() {
    std::vector<std::string> taken;
    taken.swap(m_snapshots);
    return taken;
  }

 private:
  // Reads on after a key is given: snapshots, then the next key and its timing.
  void read_ahead();
  TimedKey give_timed();

  KeyScript m_script;
  std::vector<std::string> m_snapshots;
  std::optional<ScriptItem> m_next;  // the next key, untimed (given at the next wait)
  bool m_timed = false;              // the next key is timed: m_timed_key, after m_left events
  TimedKey m_timed_key;
  std::uint64_t m_left = 0;
};

// Every key of `script` with the moment the script gives it.
std::vector<TimedKey> timed_keys(KeyScript script);

}  // namespace keys
