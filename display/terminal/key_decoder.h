// Turns the bytes that a terminal sends for the keys typed into the PC's key codes. It
// knows the escape sequences of xterm, the Linux console, rxvt and tmux (CSI and SS3
// forms, with their Shift, Ctrl and Alt variants), typed UTF-8, and the control bytes
// that mean something to the program (Ctrl-C is the break key, Ctrl-Z suspends); the
// codes themselves come from the PC's one key table.
//
// It reads a byte at a time through a small state machine, so the keys decoded never
// depend on how the bytes were split across reads, and what it holds is bounded by
// the sequence being read: a runaway sequence is let go, not stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/key_codes.h"
#include "pc/utf8.h"

namespace display::terminal {

// A mouse report in the SGR form (mode 1006): the button code as the terminal
// gives it (0 left, 1 middle, 2 right, 64 and 65 the wheel, 128 and 129 the back and
// forward buttons; 32 added for motion), its place (1-based cells, or pixels under
// mode 1016), and whether the button was let go.
struct MouseReport {
  int button = 0;
  int x = 0;
  int y = 0;
  bool released = false;
  bool operator==(const MouseReport&) const = default;
};

// What a run of bytes means: a PC key (the break key, Ctrl-C, included), Ctrl-Z,
// which suspends the program as a terminal does, a mouse report, or a terminal's
// answer for the display.
struct KeyEvent {
  // graphics_limit: not a key but the terminal's answer to XTSMGRAPHICS (asked again
  // after a resize), the largest sixel image in `width_px` x `height_px`.
  enum class Kind { key, suspend, mouse, graphics_limit };
  Kind kind = Kind::key;
  pc::Key key;       // for Kind::key
  int width_px = 0;  // for Kind::graphics_limit
  int height_px = 0;
  MouseReport mouse{};  // for Kind::mouse

  bool operator==(const KeyEvent&) const = default;
};

class KeyDecoder {
 public:
  // Decodes `bytes`, appending every key they complete to `out`.
  void feed(std::string_view bytes, std::vector<KeyEvent>& out);
  // Called when no byte came for a short while after a partial sequence: a lone Esc is
  // the Esc key then, Esc and a letter are Alt and the letter; an unfinished control
  // string was typed text after all; any other unfinished sequence is dropped.
  void flush(std::vector<KeyEvent>& out);
  // Whether bytes are held that a timeout would have to settle.
  bool pending() const { return m_state != State::ground || m_utf8.pending(); }

 private:
  enum class State {
    ground,
    escape,          // after Esc
    escape_escape,   // after Esc Esc: rxvt's Alt before a cursor key's sequence
    string_opening,  // after Esc P, Esc _ or Esc ]: a control string, or Alt and the key
    csi,             // after Esc [
    csi_overlong,    // a CSI too long to be a key: skipped to its final byte
    linux_function,  // after Esc [ [: the Linux console's F1 to F5
    ss3,             // after Esc O
    control_string,  // a terminal's answer (DCS, APC, OSC), up to its terminator
    control_string_escape,
  };

  void feed_byte(unsigned char byte, std::vector<KeyEvent>& out);
  void ground(unsigned char byte, std::vector<KeyEvent>& out);
  void escape(unsigned char byte, std::vector<KeyEvent>& out);
  void csi(unsigned char byte, std::vector<KeyEvent>& out);
  void ss3(unsigned char byte, std::vector<KeyEvent>& out);
  void control_string(unsigned char byte, std::vector<KeyEvent>& out);
  // Esc with `introducer` was a key after all: Alt and the key, or Esc and the character.
  void escape_as_key(char introducer, std::vector<KeyEvent>& out);
  // The control string turned out not to be one: its bytes are typed text.
  void release_control_string(std::vector<KeyEvent>& out);
  // Esc O and the digits held began no key: Alt+O, then the digits as typed.
  void release_ss3(std::vector<KeyEvent>& out);
  void start(State state);

  State m_state = State::ground;
  std::string m_sequence;  // parameter bytes of the sequence being read, or a control string's body
  char m_introducer = 0;   // 'P', '_' or ']' of a control string
  bool m_alt = false;      // rxvt: Esc before the sequence
  pc::Utf8Decoder m_utf8;
};

// Convenience for tests and one-shot decoding: feeds `bytes`, then settles the end as
// a timeout would.
std::vector<KeyEvent> decode_keys(std::string_view bytes);

}  // namespace display::terminal
