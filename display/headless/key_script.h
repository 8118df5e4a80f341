// The key script of the headless display: the keys a typist would press, one per
// character, with {NAME} for special keys ({Alt-X} for Alt with a letter, digit, '-' or '='), {after-pixels N} and {after-polls N} to time
// the next key during drawing, and {snap NAME} to save the screen. A script is checked
// whole before the program starts, then read one item at a time, so it is held only
// once, as its text, whatever its length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace display {

struct ScriptItem {
  enum class Kind { key, extended_key, break_key, snap, after_pixels, after_polls };
  Kind kind = Kind::key;
  std::uint8_t code = 0;      // key: character code; extended_key: scan code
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
  int m_line = 1;
};

// Every item of a script at once (for tests and tools); false with `error` on a fault.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string& error);

// Reads a key script whole: the file `path`, or standard input when `path` is empty or
// "-". False with `reason` set to the system's reason when it cannot be read.
bool read_key_script(const std::string& path, std::string& text, std::string& reason);

// The script's text for one key (a key, extended_key or break_key item), so that parsing
// it gives the same key back: the character itself, "\n" for Enter, {NAME} for a named
// key, {Alt-X} for Alt with a character. False, with `text` untouched, for a key the
// notation cannot name (a code no key gives) or an item that is no key.
bool write_key(const ScriptItem& item, std::string& text);

}  // namespace display
