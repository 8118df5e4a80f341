#include "display/window/key_translation.h"

#include <array>
#include <optional>

#include "pc/code_page_437.h"
#include "pc/key_codes.h"
#include "pc/utf8.h"

namespace display {
namespace {

using pc::NamedKey;

std::optional<NamedKey> named_key(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (key - SDLK_F1));
  switch (key) {
    case SDLK_HOME: return NamedKey::home;
    case SDLK_UP: return NamedKey::up;
    case SDLK_PAGEUP: return NamedKey::page_up;
    case SDLK_LEFT: return NamedKey::left;
    case SDLK_RIGHT: return NamedKey::right;
    case SDLK_END: return NamedKey::end;
    case SDLK_DOWN: return NamedKey::down;
    case SDLK_PAGEDOWN: return NamedKey::page_down;
    case SDLK_INSERT: return NamedKey::insert;
    case SDLK_DELETE: return NamedKey::del;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return NamedKey::enter;
    case SDLK_BACKSPACE: return NamedKey::backspace;
    case SDLK_TAB: return NamedKey::tab;
    case SDLK_ESCAPE: return NamedKey::escape;
    default: return std::nullopt;
  }
}

// The keypad keys that double as cursor keys.
std::optional<NamedKey> keypad_cursor_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7: return NamedKey::home;
    case SDLK_KP_8: return NamedKey::up;
    case SDLK_KP_9: return NamedKey::page_up;
    case SDLK_KP_4: return NamedKey::left;
    case SDLK_KP_6: return NamedKey::right;
    case SDLK_KP_1: return NamedKey::end;
    case SDLK_KP_2: return NamedKey::down;
    case SDLK_KP_3: return NamedKey::page_down;
    case SDLK_KP_0: return NamedKey::insert;
    case SDLK_KP_PERIOD: return NamedKey::del;
    default: return std::nullopt;
  }
}

KeyAction action(pc::Key key) { return {KeyAction::Kind::key, key}; }

}  // namespace

KeyAction translate_key_down(SDL_Keycode key, std::uint16_t modifiers) {
  const pc::Modifiers held{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0, (modifiers & KMOD_ALT) != 0};
  const bool num_lock = (modifiers & KMOD_NUM) != 0;

  // PrtSc, and Ctrl+Shift+S for desktops that take PrtSc for their own screenshots: no
  // desktop takes it, and its PC code (Ctrl-S) is one the programs never use.
  if (key == SDLK_PRINTSCREEN || (key == SDLK_s && held.ctrl && held.shift && !held.alt)) {
    return {KeyAction::Kind::print_screen, {}};
  }
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && held.alt) return {KeyAction::Kind::toggle_full_screen, {}};
  if (auto named = keypad_cursor_key(key)) {
    // Shift turns NumLock around for the keypad; a keypad key that types a digit
    // comes as text. Shift itself then means nothing more.
    if (num_lock != held.shift) return {};
    return action(*pc::key_code(*named, {false, held.ctrl, held.alt}));
  }
  if (auto named = named_key(key)) {
    if (auto code = pc::key_code(*named, held)) return action(*code);
    return {};
  }
  if (key >= SDLK_a && key <= SDLK_z && held.ctrl && !held.alt) {
    if (key == SDLK_c) return action(pc::Key::break_key());
    return action(*pc::ctrl_letter(static_cast<char>('a' + (key - SDLK_a))));
  }
  return {};
}

std::vector<std::uint8_t> translate_text(std::string_view utf8) {
  std::vector<std::uint8_t> codes;
  pc::decode_utf8(
      utf8,
      [&](char32_t character) {
        if (auto code = pc::unicode_to_cp437(character)) codes.push_back(*code);
      },
      [] {});
  return codes;
}

}  // namespace display
