// The key script: the keys a typist would press, one per character, with {NAME} for
// special keys (Shift-, Ctrl- and Alt- before a name: {Shift-F6}; {Alt-X} for Alt with a
// letter, a digit, '-' or '='), {after-pixels N} and
// {after-polls N} to time the next key during drawing, and {snap NAME} to save the
// screen. The headless display replays it; the web page replays its links in it and
// writes the keys typed in it. A script is checked whole before the program starts,
// then read one item at a time, so it is held only once, as its text, whatever its
// length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/key_codes.h"

namespace keys {

struct ScriptItem {
  enum class Kind { key, snap, after_pixels, after_polls };
  Kind kind = Kind::key;
  pc::Key key;                // key
  std::string name;           // snap
  std::uint64_t count = 0;    // after_pixels, after_polls
};

class KeyScript {
 public:
  KeyScript() = default;  // a script with no items
  // Checks all of `text`. On a fault returns nothing and sets `error` to a message that
  // names the line and what was wrong.
  static std::optional<KeyScript> parse(std::string text, std::string& error);

  // The next item, or nothing at the end of the script.
  std::optional<ScriptItem> next();

 private:
  explicit KeyScript(std::string text) : m_text(std::move(text)) {}

  std::string m_text;
  std::size_t m_at = 0;
  std::uint64_t m_line = 1;  // a script may hold more lines than an int counts
};

// Every item of a script at once (for tests and tools); false with `error` on a fault.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string& error);

// Reads a key script whole: the file `path`, or standard input when `path` is empty or
// "-". False with `reason` set to the system's reason when it cannot be read.
bool read_key_script(const std::string& path, std::string& text, std::string& reason);

// The script's text for one key, so that parsing it gives the same key back: the
// character itself, "\n" for Enter, {NAME} for a named key, with the modifiers that
// give its code ({Shift-F1}, {Ctrl-Enter}), {Alt-X} for Alt with a character, {Ctrl-C}
// for the break key. False, with
// `text` untouched, for a code that no key of the notation gives.
bool write_key(const pc::Key& key, std::string& text);

// When a key arrives: when the program next waits for one, or during drawing, right
// at the key test or pixel counted from the key before it.
struct TimedKey {
  enum class Moment { on_wait, after_polls, after_pixels };
  pc::Key key;
  Moment moment = Moment::on_wait;
  std::uint64_t count = 0;

  bool operator==(const TimedKey&) const = default;
};

// Appends one key with its moment to `script` in the notation. The break key, which
// ends a session, is not written: false then, as for a key that cannot be written.
bool append_to_script(std::string& script, const TimedKey& key);

}  // namespace keys
