#include "display/window/key_translation.h"

#include <array>
#include <optional>

#include "pc/code_page_437.h"
#include "pc/keyboard.h"

namespace display {
namespace {

// The scan codes a key without a character gives alone, with Shift, with Ctrl and
// with Alt, as the PC's keyboard services report them.
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// The cursor keys give the same code with Shift as without.
constexpr ScanCodes kHome{pc::scan::kHome, pc::scan::kHome, 0x77, 0x97};
constexpr ScanCodes kUp{pc::scan::kUp, pc::scan::kUp, 0x8D, 0x98};
constexpr ScanCodes kPageUp{pc::scan::kPageUp, pc::scan::kPageUp, 0x84, 0x99};
constexpr ScanCodes kLeft{pc::scan::kLeft, pc::scan::kLeft, 0x73, 0x9B};
constexpr ScanCodes kRight{pc::scan::kRight, pc::scan::kRight, 0x74, 0x9D};
constexpr ScanCodes kEnd{pc::scan::kEnd, pc::scan::kEnd, 0x75, 0x9F};
constexpr ScanCodes kDown{pc::scan::kDown, pc::scan::kDown, 0x91, 0xA0};
constexpr ScanCodes kPageDown{pc::scan::kPageDown, pc::scan::kPageDown, 0x76, 0xA1};
constexpr ScanCodes kInsert{pc::scan::kInsert, pc::scan::kInsert, 0x92, 0xA2};
constexpr ScanCodes kDelete{pc::scan::kDelete, pc::scan::kDelete, 0x93, 0xA3};

std::optional<ScanCodes> function_key(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    const auto i = static_cast<std::uint8_t>(key - SDLK_F1);
    return ScanCodes{static_cast<std::uint8_t>(pc::scan::kF1 + i), static_cast<std::uint8_t>(0x54 + i),
                     static_cast<std::uint8_t>(0x5E + i), static_cast<std::uint8_t>(0x68 + i)};
  }
  if (key == SDLK_F11) return ScanCodes{pc::scan::kF11, 0x87, 0x89, 0x8B};
  if (key == SDLK_F12) return ScanCodes{pc::scan::kF12, 0x88, 0x8A, 0x8C};
  return std::nullopt;
}

std::optional<ScanCodes> cursor_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_HOME: return kHome;
    case SDLK_UP: return kUp;
    case SDLK_PAGEUP: return kPageUp;
    case SDLK_LEFT: return kLeft;
    case SDLK_RIGHT: return kRight;
    case SDLK_END: return kEnd;
    case SDLK_DOWN: return kDown;
    case SDLK_PAGEDOWN: return kPageDown;
    case SDLK_INSERT: return kInsert;
    case SDLK_DELETE: return kDelete;
    default: return std::nullopt;
  }
}

// The keypad keys that double as cursor keys.
std::optional<ScanCodes> keypad_cursor_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7: return kHome;
    case SDLK_KP_8: return kUp;
    case SDLK_KP_9: return kPageUp;
    case SDLK_KP_4: return kLeft;
    case SDLK_KP_6: return kRight;
    case SDLK_KP_1: return kEnd;
    case SDLK_KP_2: return kDown;
    case SDLK_KP_3: return kPageDown;
    case SDLK_KP_0: return kInsert;
    case SDLK_KP_PERIOD: return kDelete;
    default: return std::nullopt;
  }
}

KeyAction character(std::uint8_t code) { return {KeyAction::Kind::character, code}; }
KeyAction extended(std::uint8_t code) { return {KeyAction::Kind::extended, code}; }

}  // namespace

KeyAction translate_key_down(SDL_Keycode key, std::uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  // Alt is looked at first, then Ctrl, then Shift, as the PC's keyboard does.
  auto pick = [&](const ScanCodes& codes) {
    return extended(alt ? codes.alt : ctrl ? codes.ctrl : shift ? codes.shift : codes.plain);
  };

  if (key == SDLK_PRINTSCREEN) return {KeyAction::Kind::print_screen, 0};
  if (auto codes = function_key(key)) return pick(*codes);
  if (auto codes = cursor_key(key)) return pick(*codes);
  if (auto codes = keypad_cursor_key(key)) {
    // Shift turns NumLock around for the keypad; a keypad key that types a digit
    // comes as text.
    if (num_lock != shift) return {};
    return extended(alt ? codes->alt : ctrl ? codes->ctrl : codes->plain);
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (alt) return {KeyAction::Kind::toggle_full_screen, 0};
      return character(ctrl ? 10 : 13);
    case SDLK_BACKSPACE:
      if (alt) return extended(0x0E);
      return character(ctrl ? 127 : 8);
    case SDLK_TAB:
      if (alt) return extended(0xA5);
      if (ctrl) return extended(0x94);
      return shift ? extended(pc::scan::kShiftTab) : character(9);
    case SDLK_ESCAPE: return alt ? extended(0x01) : character(27);
    default: break;
  }
  if (key >= SDLK_a && key <= SDLK_z && ctrl && !alt) {
    if (key == SDLK_c) return {KeyAction::Kind::break_key, 0};
    return character(static_cast<std::uint8_t>(key - SDLK_a + 1));
  }
  return {};
}

std::vector<std::uint8_t> translate_text(std::string_view utf8) {
  std::vector<std::uint8_t> codes;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > utf8.size()) {
      ++at;  // a stray byte: skip it and read on
      continue;
    }
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    bool well_formed = true;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(utf8[at + i]);
      if ((next & 0xC0) != 0x80) well_formed = false;
      character = (character << 6) | (next & 0x3F);
    }
    if (!well_formed) {
      ++at;
      continue;
    }
    at += length;
    if (auto code = pc::unicode_to_cp437(character)) codes.push_back(*code);
  }
  return codes;
}

}  // namespace display
