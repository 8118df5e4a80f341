/*
 * Compares the translation of browser key events and of typed characters with the PC key codes a
 * program expects. Key events go through translate_key_down, which takes the key's name, its
 * character and the modifiers and yields a KeyAction; characters from a text field go through
 * translate_typed_character, which yields just a code or nothing.
 */
#include "web/browser_keys.h"

#include <gtest/gtest.h>

namespace {

using web::BrowserModifiers;
using web::KeyAction;

KeyAction character(std::uint8_t code) { return {KeyAction::Kind::key, pc::character_key(code)}; }
KeyAction extended(std::uint8_t code) { return {KeyAction::Kind::key, pc::extended_key(code)}; }
const KeyAction kBreak{KeyAction::Kind::key, pc::Key::break_key()};
// The default action stands for an event that gives the program no key.
const KeyAction kNone{};

// The flags are in the order Shift, Ctrl, Alt, Meta.
constexpr BrowserModifiers kPlain{};
constexpr BrowserModifiers kShift{true, false, false, false};
constexpr BrowserModifiers kCtrl{false, true, false, false};
constexpr BrowserModifiers kAlt{false, false, true, false};
constexpr BrowserModifiers kCtrlShift{true, true, false, false};
// AltGr shows up as Ctrl and Alt together, so a character typed with it must come through as
// itself and not as a Ctrl or Alt combination.
constexpr BrowserModifiers kAltGr{false, true, true, false};
constexpr BrowserModifiers kMeta{false, false, false, true};

TEST(BrowserKeys, KeyboardEventsGiveThePcsCodes) {
  struct Case {
    const char* key;
    char32_t character;
    BrowserModifiers modifiers;
    KeyAction expected;
  };
  // Named keys carry character 0 and are told apart by name. Modifiers choose the code: F1 is 0x3B
  // alone and 0x54 with Shift. The same modifier can go either way, as Alt with Delete gives 0xA3
  // but Alt with Home gives nothing.
  const Case cases[] = {
      {"a", U'a', kPlain, character('a')},
      {"A", U'A', kShift, character('A')},
      {"\u00e9", U'\u00e9', kPlain, character(0x82)},  // é in code page 437
      {"\u20ac", U'\u20ac', kPlain, kNone},            // the code page has no euro sign
      {"Enter", 0, kPlain, character(13)},
      {"Enter", 0, kCtrl, character(10)},
      {"Backspace", 0, kPlain, character(8)},
      {"Tab", 0, kPlain, character(9)},
      {"Tab", 0, kShift, extended(0x0F)},
      {"Escape", 0, kPlain, {KeyAction::Kind::leave, {}}},
      {"F1", 0, kPlain, extended(0x3B)},
      {"F1", 0, kShift, extended(0x54)},
      {"F5", 0, kPlain, extended(0x3F)},
      {"F10", 0, kAlt, extended(0x71)},
      {"ArrowUp", 0, kPlain, extended(0x48)},
      {"ArrowUp", 0, kCtrl, extended(0x8D)},
      {"Home", 0, kPlain, extended(0x47)},
      {"End", 0, kPlain, extended(0x4F)},
      {"PageUp", 0, kPlain, extended(0x49)},
      {"PageDown", 0, kPlain, extended(0x51)},
      {"Insert", 0, kPlain, extended(0x52)},
      {"Delete", 0, kAlt, extended(0xA3)},
      {"c", U'c', kCtrl, kBreak},
      {"C", U'C', kCtrlShift, kBreak},
      {"x", U'x', kAlt, extended(0x2D)},
      {"@", U'@', kAltGr, character('@')},
      {"PrintScreen", 0, kPlain, {KeyAction::Kind::print_screen, {}}},
      {"Shift", 0, kShift, kNone},
      {"Unidentified", 0, kPlain, kNone},
      // The browser's own shortcuts stay the browser's.
      {"v", U'v', kMeta, kNone},
      {"F5", 0, kMeta, kNone},
      {"F11", 0, kPlain, kNone},
      {"F12", 0, kAlt, kNone},
      {"l", U'l', kCtrl, kNone},
      {"r", U'r', kCtrl, kNone},
      {"a", U'a', kCtrl, kNone},
      {"I", U'I', kCtrlShift, kNone},
      {"ArrowLeft", 0, kAlt, kNone},
      {"Home", 0, kAlt, kNone},
      {"Tab", 0, kCtrl, kNone},
      {"PageDown", 0, kCtrl, kNone},
  };
  for (const Case& c : cases) {
    // Names such as "F5" and "Tab" occur in several rows, so the trace alone does not identify the
    // modifiers of a failing case.
    SCOPED_TRACE(c.key);
    EXPECT_EQ(web::translate_key_down(c.key, c.character, c.modifiers), c.expected);
  }
}

TEST(BrowserKeys, CharactersOfTheTextFieldGiveCodePage437Codes) {
  EXPECT_EQ(web::translate_typed_character(U'7'), 0x37);
  // A line feed becomes 13, the code the Enter key gives, not 10, which belongs to Ctrl-Enter.
  EXPECT_EQ(web::translate_typed_character(U'\n'), 13);
  EXPECT_EQ(web::translate_typed_character(U'\u00e9'), 0x82);
  EXPECT_EQ(web::translate_typed_character(U'\u20ac'), std::nullopt);
}

}  // namespace
