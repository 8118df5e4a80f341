/*
 * Checks the translation of key presses, with their Shift, Ctrl and Alt states, into codes that
 * are either a character or an extended key. A table covers named keys such as F1 and Enter, and a
 * second test covers characters typed with Alt or Ctrl, where some combinations give no code at
 * all.
 */
#include "pc/key_codes.h"

#include <gtest/gtest.h>

namespace {

using pc::extended_key;
using pc::character_key;
using pc::NamedKey;

struct Case {
  const char* name;
  NamedKey key;
  // Filled in the order Shift, Ctrl, Alt; empty braces stand for a key pressed alone.
  pc::Modifiers modifiers;
  pc::KeyCode expected;
};

TEST(KeyCodes, NamedKeysWithModifiersGiveThePcCodes) {
  const Case cases[] = {
      {"F1", NamedKey::f1, {}, extended_key(0x3B)},
      {"Shift F1", NamedKey::f1, {true, false, false}, extended_key(0x54)},
      {"Ctrl F10", NamedKey::f10, {false, true, false}, extended_key(0x67)},
      {"Alt F12", NamedKey::f12, {false, false, true}, extended_key(0x8C)},
      {"Alt is looked at before Ctrl", NamedKey::f1, {false, true, true}, extended_key(0x68)},
      {"Shift with a cursor key is the plain key", NamedKey::up, {true, false, false}, extended_key(0x48)},
      {"Ctrl Left", NamedKey::left, {false, true, false}, extended_key(0x73)},
      {"Alt Del", NamedKey::del, {false, false, true}, extended_key(0xA3)},
      {"Enter", NamedKey::enter, {}, character_key(13)},
      {"Ctrl Enter", NamedKey::enter, {false, true, false}, character_key(10)},
      {"Backspace", NamedKey::backspace, {}, character_key(8)},
      {"Alt Backspace", NamedKey::backspace, {false, false, true}, extended_key(0x0E)},
      {"Shift Tab", NamedKey::tab, {true, false, false}, extended_key(0x0F)},
      {"Esc", NamedKey::escape, {}, character_key(27)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pc::key_code(c.key, c.modifiers), c.expected);
  }
}

TEST(KeyCodes, AltAndCtrlWithCharacters) {
  EXPECT_EQ(pc::alt_character('p'), extended_key(0x19));
  EXPECT_EQ(pc::alt_character('P'), extended_key(0x19)) << "Alt+Shift+P is Alt+P";
  EXPECT_EQ(pc::alt_character('0'), extended_key(0x81));
  EXPECT_EQ(pc::alt_character(']'), std::nullopt);
  // Ctrl turns a letter into its place in the alphabet, so b gives 2. A digit has no such place
  // and yields nullopt.
  EXPECT_EQ(pc::ctrl_letter('b'), character_key(2));
  EXPECT_EQ(pc::ctrl_letter('1'), std::nullopt);
}

}  // namespace
