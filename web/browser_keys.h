// The browser's keyboard events as the PC's keys: KeyboardEvent.key (the character
// typed, or the key's name) with the modifiers held, turned into PC codes through the
// PC's one key table, and characters typed into the page's text field as code page 437
// codes. Pure functions, tested by tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/key_codes.h"

namespace web {

struct BrowserModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;  // the Command or Windows key: its combinations belong to the browser
};

// What one keydown means to the page.
struct KeyAction {
  enum class Kind {
    none,          // the PC has no code for it: the browser may have it
    key,           // a PC key (the break key included) in `key`
    print_screen,  // PrtSc: the page saves the picture
    leave,         // Esc: the way out of the screen, to the page's controls
  };
  Kind kind = Kind::none;
  pc::Key key;

  bool operator==(const KeyAction&) const = default;
};

// `key` is KeyboardEvent.key; `character` is its one Unicode character when it is one
// (the key types text), else 0. The browser keeps its own shortcuts that the programs
// never read: F11, F12, Ctrl with a letter (Ctrl-C, the break key, excepted), Alt with
// the arrows or Home (history), Ctrl with Tab, PgUp or PgDn (tabs), and all of Meta's.
// Esc, which the programs never need either, is the way out of the screen.
KeyAction translate_key_down(std::string_view key, char32_t character, BrowserModifiers modifiers);

// A character typed into the page's text field (the phone's on-screen keyboard): its
// code page 437 code, Enter for a line end, or nothing when the code page cannot show it.
std::optional<std::uint8_t> translate_typed_character(char32_t character);

}  // namespace web
