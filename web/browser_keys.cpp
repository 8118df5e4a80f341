/*
 * Sorts a keydown by a fixed order of tests: the browser's own shortcuts, then the two keys the
 * page acts on, then keys found by name in a table, and last keys that type a character. The order
 * matters, since an earlier test takes a key away from the later ones. Text from the page's field
 * skips these tests and is only mapped to code page 437. No state is kept between calls.
 */
#include "web/browser_keys.h"

#include "pc/code_page_437.h"
#include "pc/key_codes.h"

namespace web {
namespace {

struct KeyName {
  std::string_view name;  // KeyboardEvent.key
  pc::NamedKey key;
};

// Compared with the whole of KeyboardEvent.key, case included.
constexpr KeyName kKeyNames[] = {
    {"F1", pc::NamedKey::f1},           {"F2", pc::NamedKey::f2},          {"F3", pc::NamedKey::f3},
    {"F4", pc::NamedKey::f4},           {"F5", pc::NamedKey::f5},          {"F6", pc::NamedKey::f6},
    {"F7", pc::NamedKey::f7},           {"F8", pc::NamedKey::f8},          {"F9", pc::NamedKey::f9},
    {"F10", pc::NamedKey::f10},         {"F11", pc::NamedKey::f11},        {"F12", pc::NamedKey::f12},
    {"ArrowUp", pc::NamedKey::up},      {"ArrowDown", pc::NamedKey::down}, {"ArrowLeft", pc::NamedKey::left},
    {"ArrowRight", pc::NamedKey::right}, {"Home", pc::NamedKey::home},     {"End", pc::NamedKey::end},
    {"PageUp", pc::NamedKey::page_up},  {"PageDown", pc::NamedKey::page_down}, {"Insert", pc::NamedKey::insert},
    {"Delete", pc::NamedKey::del},      {"Enter", pc::NamedKey::enter},    {"Backspace", pc::NamedKey::backspace},
    {"Tab", pc::NamedKey::tab},         {"Escape", pc::NamedKey::escape},
};

KeyAction pc_key(const pc::Key& key) { return {KeyAction::Kind::key, key}; }

// A missing code becomes the default action, kind none, which leaves the key to the browser.
KeyAction from_code(const std::optional<pc::KeyCode>& code) { return code ? pc_key(*code) : KeyAction{}; }

// Ctrl and Alt held together match neither of the last two tests, so Ctrl+Alt+ArrowLeft goes on to
// the key table.
bool is_browser_shortcut(std::string_view key, BrowserModifiers modifiers) {
  if (modifiers.meta || key == "F11" || key == "F12") return true;
  if (modifiers.alt && !modifiers.ctrl && (key == "ArrowLeft" || key == "ArrowRight" || key == "Home")) return true;
  return modifiers.ctrl && !modifiers.alt && (key == "Tab" || key == "PageUp" || key == "PageDown");
}

}  // namespace

KeyAction translate_key_down(std::string_view key, char32_t character, BrowserModifiers modifiers) {
  if (is_browser_shortcut(key, modifiers)) return {};
  if (key == "PrintScreen") return {KeyAction::Kind::print_screen, {}};
  if (key == "Escape") return {KeyAction::Kind::leave, {}};
  const pc::Modifiers held{modifiers.shift, modifiers.ctrl, modifiers.alt};
  for (const KeyName& name : kKeyNames) {
    // A name found here ends the matter even when it has no code with these modifiers: the answer
    // is then none.
    if (name.name == key) return from_code(pc::key_code(name.key, held));
  }
  // Characters above 0x7F go this way even with Ctrl or Alt held, so the cast to char below only
  // sees 1 to 0x7F.
  if (character == 0 || character > 0x7F || !(modifiers.ctrl || modifiers.alt)) {
    // A key that types a character: its code page 437 code, Shift already applied by
    // the browser. AltGr arrives as Ctrl+Alt with the character it types.
    if (character == 0) return {};
    const auto code = pc::unicode_to_cp437(character);
    return code ? pc_key(pc::character_key(*code)) : KeyAction{};
  }
  const char c = static_cast<char>(character);
  // Tested before Alt alone, or an @ typed with AltGr would be looked up as an Alt combination.
  if (modifiers.ctrl && modifiers.alt) {
    const auto code = pc::unicode_to_cp437(character);
    return code ? pc_key(pc::character_key(*code)) : KeyAction{};
  }
  if (modifiers.alt) return from_code(pc::alt_character(c));
  if (c == 'c' || c == 'C') return pc_key(pc::Key::break_key());
  return {};  // Ctrl with another letter is the browser's (Ctrl-L, Ctrl-R, Ctrl-F, ...)
}

std::optional<std::uint8_t> translate_typed_character(char32_t character) {
  if (character == '\n' || character == '\r') return 13;
  return pc::unicode_to_cp437(character);
}

}  // namespace web
