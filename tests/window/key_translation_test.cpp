// The keys of the window as the program receives them: PC codes from SDL key presses
// and typed text.
#include "display/window/key_translation.h"

#include <gtest/gtest.h>

namespace display {
namespace {

using Kind = KeyAction::Kind;

// A key action carrying a plain one-byte code, such as 13 for Enter.
KeyAction ch(std::uint8_t code) { return {Kind::key, pc::character_key(code)}; }
// A key action for a key with no character. The program reads such a key as two codes, 0 and then
// the scan code, so F1 arrives as 0, 0x3B.
KeyAction ext(std::uint8_t scan_code) { return {Kind::key, pc::extended_key(scan_code)}; }

TEST(KeyTranslation, KeysWithoutTextGiveTheirPcCodes) {
  struct Case {
    const char* name;
    SDL_Keycode key;
    // SDL's modifier bits ORed together. They hold lock states as well as held keys, so a row
    // without KMOD_NUM means NumLock is off.
    std::uint16_t modifiers;
    KeyAction expected;
  };
  // Ctrl with a letter gives its place in the alphabet: A is 1, S is 19, Z is 26. C would be 3 but
  // is the break key instead. F1 to F10 run on from 0x3B to 0x44, while F11 jumps to 0x85. Shift
  // reverses NumLock on the keypad digits: they move the cursor with both off or both on, and type
  // otherwise.
  const Case cases[] = {
      {"Enter", SDLK_RETURN, KMOD_NONE, ch(13)},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, ch(13)},
      {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, ch(10)},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, ch(8)},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, ch(27)},
      {"Tab", SDLK_TAB, KMOD_NONE, ch(9)},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, ext(0x0F)},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, ch(1)},
      {"Ctrl+Z", SDLK_z, KMOD_RCTRL, ch(26)},
      {"Ctrl+C is the break", SDLK_c, KMOD_LCTRL, {Kind::key, pc::Key::break_key()}},
      {"F1", SDLK_F1, KMOD_NONE, ext(0x3B)},
      {"F10", SDLK_F10, KMOD_NONE, ext(0x44)},
      {"F11", SDLK_F11, KMOD_NONE, ext(0x85)},
      {"F12", SDLK_F12, KMOD_NONE, ext(0x86)},
      {"Shift+F1", SDLK_F1, KMOD_LSHIFT, ext(0x54)},
      {"Ctrl+F5", SDLK_F5, KMOD_LCTRL, ext(0x62)},
      {"Alt+F10", SDLK_F10, KMOD_LALT, ext(0x71)},
      {"Alt+Shift+F12 is Alt+F12", SDLK_F12, KMOD_LALT | KMOD_LSHIFT, ext(0x8C)},
      {"Up", SDLK_UP, KMOD_NONE, ext(0x48)},
      {"Shift+Down is Down", SDLK_DOWN, KMOD_LSHIFT, ext(0x50)},
      {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, ext(0x73)},
      {"Alt+Right", SDLK_RIGHT, KMOD_LALT, ext(0x9D)},
      {"Home", SDLK_HOME, KMOD_NONE, ext(0x47)},
      {"Ctrl+End", SDLK_END, KMOD_LCTRL, ext(0x75)},
      {"PgUp", SDLK_PAGEUP, KMOD_NONE, ext(0x49)},
      {"Ctrl+PgDn", SDLK_PAGEDOWN, KMOD_LCTRL, ext(0x76)},
      {"Ins", SDLK_INSERT, KMOD_NONE, ext(0x52)},
      {"Del", SDLK_DELETE, KMOD_NONE, ext(0x53)},
      {"keypad 8, NumLock off, is Up", SDLK_KP_8, KMOD_NONE, ext(0x48)},
      {"keypad 1, NumLock off, is End", SDLK_KP_1, KMOD_NONE, ext(0x4F)},
      {"keypad ., NumLock off, is Del", SDLK_KP_PERIOD, KMOD_NONE, ext(0x53)},
      {"Ctrl+keypad 7, NumLock off, is Ctrl+Home", SDLK_KP_7, KMOD_LCTRL, ext(0x77)},
      {"Shift+keypad 9, NumLock on, is PgUp", SDLK_KP_9, KMOD_NUM | KMOD_LSHIFT, ext(0x49)},
      {"Alt+Enter is for the window", SDLK_RETURN, KMOD_LALT, {Kind::toggle_full_screen, {}}},
      {"PrtSc is for the window", SDLK_PRINTSCREEN, KMOD_NONE, {Kind::print_screen, {}}},
      {"Ctrl+Shift+S too, where the desktop takes PrtSc", SDLK_s, KMOD_LCTRL | KMOD_RSHIFT, {Kind::print_screen, {}}},
      {"Ctrl+S alone is the PC's Ctrl-S", SDLK_s, KMOD_LCTRL, ch(19)},
  };
  for (const Case& c : cases) {
    // All rows share one expectation, so the trace is what names the row that failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(translate_key_down(c.key, c.modifiers), c.expected);
  }
}

// These keys type text; their code comes from the text event alone, so that one key
// press never gives two codes.
TEST(KeyTranslation, KeysThatTypeTextGiveNothingOnKeyDown) {
  struct Case {
    const char* name;
    SDL_Keycode key;
    std::uint16_t modifiers;
  };
  // Keypad 8 is here with NumLock or Shift, but not with neither, which is Up. Ctrl+Alt+a must not
  // count as Ctrl+A, or AltGr would send code 1 beside the character it types. Shift alone has no
  // code at all.
  const Case cases[] = {
      {"a", SDLK_a, KMOD_NONE},
      {"Shift+a", SDLK_a, KMOD_LSHIFT},
      {"digit", SDLK_4, KMOD_NONE},
      {"minus", SDLK_MINUS, KMOD_NONE},
      {"space", SDLK_SPACE, KMOD_NONE},
      {"keypad 8, NumLock on", SDLK_KP_8, KMOD_NUM},
      {"Shift+keypad 8, NumLock off", SDLK_KP_8, KMOD_LSHIFT},
      {"keypad minus", SDLK_KP_MINUS, KMOD_NONE},
      {"Ctrl+Alt+a (AltGr on some keyboards)", SDLK_a, KMOD_LCTRL | KMOD_RALT},
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(translate_key_down(c.key, c.modifiers).kind, Kind::none);
  }
}

TEST(KeyTranslation, TypedTextBecomesCodePage437) {
  struct Case {
    const char* name;
    const char* utf8;
    // One byte for each character that has a code; the others are dropped with no placeholder, so
    // the list may be empty.
    std::vector<std::uint8_t> expected;
  };
  // In the malformed row \xC3 calls for a continuation byte, but '(' is not one: only \xC3 is lost
  // and '(' is kept. The last row ends after two of the three bytes of a character. A hex escape
  // swallows every hex digit after it, so a letter from a to f cannot directly follow one in these
  // strings.
  const Case cases[] = {
      {"ASCII", "-2.5e1", {'-', '2', '.', '5', 'e', '1'}},
      {"accented letters", "\xC3\xA9\xC3\xBC", {0x82, 0x81}},          // é ü
      {"box drawing and Greek", "\xE2\x95\x90\xCE\xB1", {0xCD, 0xE0}},  // ═ α
      {"not in the code page", "\xE2\x82\xAC", {}},                     // €
      {"emoji beside a letter", "\xF0\x9F\x98\x80x", {'x'}},
      {"malformed bytes are skipped", "\xC3(y\x80", {'(', 'y'}},
      {"cut short", "z\xE2\x95", {'z'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(translate_text(c.utf8), c.expected);
  }
}

}  // namespace
}  // namespace display
