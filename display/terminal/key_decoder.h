// Turns the bytes that a terminal sends for the keys typed into the PC's key codes:
// a character code, or 0 and a scan code for the keys that have no character. It knows
// the escape sequences of xterm, the Linux console, rxvt and tmux (CSI and SS3 forms,
// with their Shift, Ctrl and Alt variants), typed UTF-8, and the control bytes that
// mean something to the program (Ctrl-C is the break key, Ctrl-Z suspends).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace display::terminal {

struct KeyEvent {
  enum class Kind { character, extended, break_key, suspend };
  Kind kind = Kind::character;
  std::uint8_t code = 0;  // the character code, or the scan code of an extended key

  bool operator==(const KeyEvent&) const = default;
};

// A decoder keeps the bytes of a sequence that has not ended yet between calls, so a
// sequence split over two reads decodes as one key. Used by the terminal's reader thread.
class KeyDecoder {
 public:
  // Decodes `bytes`, appending every key they complete to `out`.
  void feed(const std::string& bytes, std::vector<KeyEvent>& out);
  // Called when no byte came for a short while after a partial sequence: a lone Esc
  // is the Esc key then; any other unfinished sequence is dropped.
  void flush(std::vector<KeyEvent>& out);
  // Whether bytes are held that a timeout would have to settle.
  bool pending() const { return !m_held.empty(); }

 private:
  // Decodes from the front of m_held; returns the number of bytes used, or 0 when the
  // bytes held are the start of a longer sequence.
  std::size_t decode_one(std::vector<KeyEvent>& out, bool at_timeout);

  std::string m_held;
};

// Convenience for tests and one-shot decoding: feeds `bytes`, then settles the end as
// a timeout would.
std::vector<KeyEvent> decode_keys(const std::string& bytes);

}  // namespace display::terminal
