// The key script of the headless display: the keys a typist would press, one per
// character, with {NAME} for special keys, {after-pixels N} and {after-polls N} to time
// the next key during drawing, and {snap NAME} to save the screen.
#pragma once

#include <cstdint>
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

// Parses a whole script. On a fault returns false and sets `error` to a message that
// names the line and what was wrong.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string& error);

// The script's text for one key (a key, extended_key or break_key item), so that parsing
// it gives the same key back: the character itself, "\n" for Enter, {NAME} for a named
// key. False, with `text` untouched, for a key the notation cannot name (a key without
// a character held with Shift, Ctrl or Alt; Ctrl-Enter) or an item that is no key.
bool write_key(const ScriptItem& item, std::string& text);

}  // namespace display
