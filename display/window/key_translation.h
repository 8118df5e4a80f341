// Turns the keys that SDL reports into the codes the PC's keyboard gives: typed text
// (SDL_TEXTINPUT) becomes code page 437 characters, and the keys that type no text
// (SDL_KEYDOWN: Enter, Esc, function and cursor keys, Ctrl+letter) become their PC
// character code or 0 + scan code. A key press that types text is only ever taken from
// its text, so that no key press gives two codes. Pure functions, tested by tables.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/key_codes.h"

namespace display {

// What one SDL_KEYDOWN means to the window display.
struct KeyAction {
  enum class Kind {
    none,                // the key types text (it comes as SDL_TEXTINPUT), or the PC has no code for it
    key,                 // a PC key (the break key, Ctrl-C, included) in `key`
    toggle_full_screen,  // Alt+Enter, for the window itself
    print_screen,        // PrtSc or Ctrl+Shift+S, for the window itself
  };
  Kind kind = Kind::none;
  pc::Key key;

  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// Called by the window display for every SDL_KEYDOWN (repeats included), with the
// key's keycode and the modifiers held (SDL_Keymod bits, NumLock among them).
KeyAction translate_key_down(SDL_Keycode key, std::uint16_t modifiers);

// Called for every SDL_TEXTINPUT: the PC character codes of the UTF-8 text, in order.
// Characters that code page 437 cannot show, and malformed UTF-8, give no code.
std::vector<std::uint8_t> translate_text(std::string_view utf8);

}  // namespace display
