/*
 * Checks how bytes from a terminal become PC key codes, mouse reports and other events.
 * KeyDecoder::feed appends the events it can settle and holds back an unfinished sequence, and
 * flush settles what is left when no more bytes come. decode_keys does the same for a complete
 * string, so the large table uses it, and its result is the yardstick for the test that cuts the
 * bytes at random places. Lists of events are compared through describe, as text.
 */
#include "display/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "pc/key_codes.h"

namespace display::terminal {
namespace {

using Kind = KeyEvent::Kind;

KeyEvent ch(std::uint8_t code) { return {Kind::key, pc::character_key(code)}; }
KeyEvent ext(std::uint8_t scan) { return {Kind::key, pc::extended_key(scan)}; }
// The key and the two pixel sizes are left empty so that the braces reach the mouse member behind
// them.
KeyEvent mouse(int button, int x, int y, bool released) { return {Kind::mouse, {}, 0, 0, {button, x, y, released}}; }

// Turning both sides into text makes a failed comparison print the two key lists readably. Just
// the fields that matter for a kind are written, so the unused ones cannot cause a difference.
std::string describe(const std::vector<KeyEvent>& keys) {
  std::string out;
  for (const KeyEvent& key : keys) {
    switch (key.kind) {
      case Kind::key:
        // The break key is told by its flag and shown without a code.
        if (key.key.is_break) out += "break ";
        else out += (key.key.code.extended ? "ext(" : "ch(") + std::to_string(key.key.code.code) + ") ";
        break;
      case Kind::suspend: out += "suspend "; break;
      case Kind::mouse:
        out += "mouse(" + std::to_string(key.mouse.button) + "," + std::to_string(key.mouse.x) + "," +
               std::to_string(key.mouse.y) + (key.mouse.released ? ",up) " : ") ");
        break;
      case Kind::graphics_limit:
        out += "limit(" + std::to_string(key.width_px) + "x" + std::to_string(key.height_px) + ") ";
        break;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> expected;
};

TEST(KeyDecoder, DecodesWhatTerminalsSend) {
  using namespace pc::scan;
  // A modifier number is one more than a sum of bits: 2 is Shift, 3 Alt and 5 Ctrl. So ESC [24;5~
  // is key 24 (F12) with Ctrl, extended code 0x8A. What is incomplete at the end is treated by
  // kind: a cut CSI or UTF-8 character is dropped, while a control string without its end is given
  // back as typed keys. Literals are split where a hex digit follows an escape.
  const Case cases[] = {
      {"plain text", "a1 ", {ch('a'), ch('1'), ch(' ')}},
      {"enter is CR, and LF (a paste) too", "\r\n", {ch(13), ch(13)}},
      {"backspace 7F and Ctrl-H give 8", "\x7f\x08", {ch(8), ch(8)}},
      {"tab", "\t", {ch(9)}},
      {"Ctrl-C is the break key", "\x03", {{Kind::key, pc::Key::break_key()}}},
      {"Ctrl-Z suspends", "\x1a", {{Kind::suspend, {}}}},
      {"XTSMGRAPHICS' answer is the sixel limit, its refusal nothing", "\x1b[?2;0;1000;1000Sa\x1b[?2;3;0S",
       {{Kind::graphics_limit, {}, 1000, 1000}, ch('a')}},
      {"other control keys are their codes", "\x01\x1b", {ch(1), ch(27)}},
      {"lone Esc at the timeout", "\x1b", {ch(27)}},
      {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(kUp), ext(kDown), ext(kRight), ext(kLeft)}},
      {"application-mode arrows (SS3)", "\x1bOA\x1bOD", {ext(kUp), ext(kLeft)}},
      {"Ctrl and Alt arrows", "\x1b[1;5C\x1b[1;5D\x1b[1;3A\x1b[1;5A", {ext(0x74), ext(0x73), ext(0x98), ext(0x8D)}},
      {"Shift arrow is the plain arrow on the PC", "\x1b[1;2B", {ext(kDown)}},
      {"xterm F1-F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(kF1), ext(kF2), ext(kF3), ext(kF4)}},
      {"xterm F5-F12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", {ext(kF5), ext(kF6), ext(kF10), ext(kF11), ext(kF12)}},
      {"vt/rxvt F1-F4", "\x1b[11~\x1b[14~", {ext(kF1), ext(kF4)}},
      {"Linux console F1-F5", "\x1b[[A\x1b[[E", {ext(kF1), ext(kF5)}},
      {"Shift, Ctrl and Alt F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {ext(0x54), ext(0x5E), ext(0x68)}},
      {"modified F5 and F12", "\x1b[15;2~\x1b[24;5~", {ext(0x58), ext(0x8A)}},
      {"Home End in every form", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {ext(kHome), ext(kEnd), ext(kHome), ext(kEnd), ext(kHome), ext(kEnd), ext(kHome), ext(kEnd)}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(kInsert), ext(kDelete), ext(kPageUp), ext(kPageDown)}},
      {"Ctrl PgUp and Ctrl Del", "\x1b[5;5~\x1b[3;5~", {ext(0x84), ext(0x93)}},
      {"rxvt Ctrl and Shift in the final byte", "\x1b[5^\x1b[2$\x1bOa\x1b[b", {ext(0x84), ext(kInsert), ext(0x8D), ext(kDown)}},
      {"rxvt Alt arrow: Esc before the sequence", "\x1b\x1b[A", {ext(0x98)}},
      {"Shift-Tab", "\x1b[Z", {ext(kShiftTab)}},
      {"Alt+letter and Alt+digit", "\x1b" "a\x1bZ\x1b" "1\x1b" "0", {ext(0x1E), ext(0x2C), ext(0x78), ext(0x81)}},
      {"Esc then a character with no Alt code", "\x1b.", {ch(27), ch('.')}},
      {"unknown CSI swallowed whole", "\x1b[99;99~x\x1b[200~y\x1b[?1;2cz", {ch('x'), ch('y'), ch('z')}},
      {"control strings swallowed whole", "\x1bP>|XTerm(1)\x1b\\a\x1b_Gi=31;OK\x1b\\b\x1b]11;rgb:0/0/0\ac",
       {ch('a'), ch('b'), ch('c')}},
      {"UTF-8 with a code page 437 byte", "\xc3\xa9\xe2\x95\x94\xc3\x9f", {ch(0x82), ch(0xC9), ch(0xE1)}},
      {"UTF-8 not in the code page is dropped", "\xe2\x82\xac!", {ch('!')}},
      {"broken UTF-8 is dropped", "\xc3(\x80z", {ch('('), ch('z')}},
      {"a truncated UTF-8 character at the end is dropped", "a\xe2\x95", {ch('a')}},
      {"a truncated CSI at the end is dropped", "a\x1b[1;", {ch('a')}},
      {"Alt+Shift+P, X and O are Alt+P, X and O", "\x1bPa\x1bXb\x1bO", {ext(0x19), ch('a'), ext(0x2D), ch('b'), ext(0x18)}},
      {"Alt+] and Alt+_ are Esc and the key, nothing swallowed", "\x1b]x\a\x1b_y", {ch(27), ch(']'), ch('x'), ch(7), ch(27), ch('_'), ch('y')}},
      {"a control string with no end is typed text after all", "\x1b]0;t", {ch(27), ch(']'), ch('0'), ch(';'), ch('t')}},
      {"a CSI too long to be a key is dropped whole", "\x1b[" + std::string(70, '1') + "~x", {ch('x')}},
      {"Alt+Shift+O then a byte that ends no SS3 key: Alt+O, then the byte", "\x1bO-123\r",
       {ext(0x18), ch('-'), ch('1'), ch('2'), ch('3'), ch(13)}},
      {"Alt+Shift+O then digits and no key's final: the digits stay", "\x1bO12x\x1bO5",
       {ext(0x18), ch('1'), ch('2'), ch('x'), ext(0x18), ch('5')}},
      {"Alt+Shift+O then Esc: the Esc starts the next key", "\x1bO\x1b[A", {ext(0x18), ext(kUp)}},
      {"a modifier digit before an SS3 final is still one key", "\x1bO5P\x1bO2A", {ext(0x5E), ext(kUp)}},
      {"overlong UTF-8 is no key, and the next key stays", "1\xc0\x80" "5", {ch('1'), ch('5')}},
      {"SGR mouse reports: press, drag, release, wheel, keys around them",
       "a\x1b[<0;10;5M\x1b[<32;12;6M\x1b[<0;12;6m\x1b[<64;3;4Mb",
       {ch('a'), mouse(0, 10, 5, false), mouse(32, 12, 6, false), mouse(0, 12, 6, true), mouse(64, 3, 4, false),
        ch('b')}},
      {"a mouse report of the wrong shape is dropped", "\x1b[<0;10Mx", {ch('x')}},
      {"a mode report (DECRPM) that came late is no key", "\x1b[?1016;2$yx", {ch('x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // decode_keys must settle the end of the input as well, or the rows that end in a lone Esc
    // would lack their last key.
    EXPECT_EQ(describe(decode_keys(c.bytes)), describe(c.expected));
  }
}

// Whatever way the same bytes are split across reads, the same keys come out.
TEST(KeyDecoder, TheKeysDoNotDependOnHowTheBytesAreSplit) {
  // Mixes the forms that a split could harm: CSI and SS3 keys, UTF-8 characters, finished and
  // unfinished control strings, an overlong CSI of seventy digits, and an Esc in front of another
  // sequence.
  const std::string bytes = std::string("ab\x1b[1;5C\x1bOP\xc3\xa9\x1bP>|XTerm(1)\x1b\\c\x1b]x\x1b[") +
                            std::string(70, '2') + "~\x1b" "a\xe2\x95\x94\x1bO-1\x1b\x1b[A\x1b[[B\x1b_Gi=1;OK\x1b\\z";
  const std::string whole = describe(decode_keys(bytes));
  // A fixed seed gives the same splits on each run, so a failing trial number can be reproduced.
  std::mt19937 random(12345);
  for (int trial = 0; trial < 300; ++trial) {
    KeyDecoder decoder;
    std::vector<KeyEvent> keys;
    for (std::size_t at = 0; at < bytes.size();) {
      // Pieces are 1 to 9 bytes long and the last is cut to what remains; the minimum of 1 keeps
      // the loop moving.
      const std::size_t length = std::min<std::size_t>(bytes.size() - at, 1 + random() % 9);
      decoder.feed(std::string_view(bytes).substr(at, length), keys);
      at += length;
    }
    // Flushed once, after the last piece. A flush between pieces would stand for a pause in typing
    // and could rightly change the keys.
    decoder.flush(keys);
    ASSERT_EQ(describe(keys), whole) << "trial " << trial;
  }
}

TEST(KeyDecoder, SequenceSplitOverReadsIsOneKey) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  // One Esc may be the key itself or the start of a sequence, so it yields nothing yet and is
  // reported as pending.
  decoder.feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.feed("[1;", keys);
  EXPECT_TRUE(keys.empty());
  // Finishes Ctrl+Left (0x73) and in the same read starts a two-byte character, which must wait
  // for its second byte. C3 A9 is then code page 437 byte 0x82.
  decoder.feed("5D\xc3", keys);
  decoder.feed("\xa9", keys);
  EXPECT_EQ(describe(keys), describe({ext(0x73), ch(0x82)}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyAtTheTimeout) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed("x\x1b", keys);
  EXPECT_EQ(describe(keys), describe({ch('x')}));
  // Stands for the timeout: nothing followed the Esc, so it becomes key 27.
  decoder.flush(keys);
  EXPECT_EQ(describe(keys), describe({ch('x'), ch(27)}));
  EXPECT_FALSE(decoder.pending());
  // The flush must have forgotten the Esc, or this letter would be taken as Alt+y.
  decoder.feed("y", keys);
  EXPECT_EQ(describe(keys), describe({ch('x'), ch(27), ch('y')}));
}

}  // namespace
}  // namespace display::terminal
