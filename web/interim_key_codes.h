// The plain codes of the named keys, until the PC's own key table is there.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/keyboard.h"

namespace pc {

// The order is part of key_code's arithmetic: the first 22 names index its scan codes, the last
// four its character codes. A name added or moved here must move there too.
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
// With extended set, code is a scan code; otherwise it is a character's code.
struct KeyCode {
  bool extended = false;
  std::uint8_t code = 0;
};
inline constexpr KeyCode character_key(std::uint8_t code) { return {false, code}; }
inline constexpr KeyCode extended_key(std::uint8_t scan_code) { return {true, scan_code}; }

// The modifiers are ignored: a key has the same code whatever is held with it.
inline std::optional<KeyCode> key_code(NamedKey key, Modifiers = {}) {
  constexpr std::uint8_t kPlain[] = {scan::kF1, scan::kF2, scan::kF3, scan::kF4, scan::kF5, scan::kF6,
                                     scan::kF7, scan::kF8, scan::kF9, scan::kF10, scan::kF11, scan::kF12,
                                     scan::kUp, scan::kDown, scan::kLeft, scan::kRight, scan::kHome, scan::kEnd,
                                     scan::kPageUp, scan::kPageDown, scan::kInsert, scan::kDelete};
  const auto index = static_cast<std::size_t>(key);
  // The entries are one byte each, so sizeof is also their count, 22.
  if (index < sizeof kPlain) return extended_key(kPlain[index]);
  constexpr std::uint8_t kCharacters[] = {13, 8, 9, 27};
  // enter is 22, so index 0 gives 13; escape is 25, so index 3 gives 27.
  return character_key(kCharacters[index - sizeof kPlain]);
}
inline std::optional<KeyCode> ctrl_letter(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return std::nullopt;
  // Letters count from 1: C is lowered to c and gives 3.
  return character_key(static_cast<std::uint8_t>(letter - 'a' + 1));
}
inline std::optional<KeyCode> alt_character(char) { return std::nullopt; }

}  // namespace pc
