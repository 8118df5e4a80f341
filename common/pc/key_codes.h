// What the PC's keyboard gives for each key: a character code, or, for a key without a
// character, 0 followed by a scan code, plain and with Shift, Ctrl or Alt held. This is
// the one table of that knowledge; the terminal's key decoder, the window, the web page
// and the key script all name keys and leave the codes to it.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// The keys that have a name rather than a character of their own.
enum class NamedKey {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  up, down, left, right, home, end, page_up, page_down, insert, del,
  enter, backspace, tab, escape,
};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// One key as the keyboard queue holds it.
struct KeyCode {
  bool extended = false;   // a key without a character: 0, then `code` as its scan code
  std::uint8_t code = 0;   // the character code, or the scan code

  bool operator==(const KeyCode&) const = default;
};

inline constexpr KeyCode character_key(std::uint8_t code) { return {false, code}; }
inline constexpr KeyCode extended_key(std::uint8_t scan_code) { return {true, scan_code}; }

// One key as every display hands it to the keyboard: a PC key (a KeyCode), or the
// break key (Ctrl-C), which has no code and ends the program.
struct Key {
  constexpr Key() = default;
  constexpr Key(KeyCode key_code) : code(key_code) {}  // a PC key is a key
  static constexpr Key break_key() {
    Key key;
    key.is_break = true;
    return key;
  }

  bool is_break = false;
  KeyCode code;  // when not the break key

  bool operator==(const Key&) const = default;
};

// The code of a named key with modifiers. Alt is looked at first, then Ctrl, then
// Shift, as the PC's keyboard services do. Nothing when the PC has no code for the
// combination.
std::optional<KeyCode> key_code(NamedKey key, Modifiers modifiers = {});

// The code Ctrl gives with a letter (Ctrl-A is 1); Ctrl-C is the break key instead.
std::optional<KeyCode> ctrl_letter(char letter);

// The scan code Alt gives with a letter, a digit, '-' or '=' (either case of a letter:
// Alt+Shift+P is Alt+P), when the PC has one.
std::optional<KeyCode> alt_character(char c);

// Scan codes the PC's programs compare against, by name.
namespace scan {
inline constexpr std::uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                              kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
inline constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPageUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                              kEnd = 0x4F, kDown = 0x50, kPageDown = 0x51, kInsert = 0x52, kDelete = 0x53;
inline constexpr std::uint8_t kShiftTab = 0x0F;
}  // namespace scan

}  // namespace pc
