// The PC's keyboard queue: key codes waiting to be read, as the PC gives them:
// a character code, or 0 followed by the scan code for a key that has no character
// (function and cursor keys). Displays fill it; the console operations read it.
// It is used from the program's thread only: a display that reads keys on a thread
// of its own hands them over when the machine asks it (DisplayPort::poll_keys).
#pragma once

#include <cstdint>
#include <deque>

#include "pc/key_codes.h"

namespace pc {

class Keyboard {
 public:
  // A key with a character code (1 to 255).
  void push(std::uint8_t code) { m_codes.push_back(code); }
  // A key without a character: 0, then its scan code.
  void push_extended(std::uint8_t scan_code) {
    m_codes.push_back(0);
    m_codes.push_back(scan_code);
  }
  void push(KeyCode key) {
    if (key.extended) push_extended(key.code);
    else push(key.code);
  }
  // The break key (Ctrl-C). It is acted on at the next key test or read, before
  // any key typed ahead of it, and ends the program.
  void push_break() { m_break = true; }
  // What a display hands over: a PC key or the break key.
  void push(const Key& key) {
    if (key.is_break) push_break();
    else push(key.code);
  }
  // No key will ever come again (a key script or standard input has ended).
  void end_input() { m_ended = true; }

  bool has_key() const { return !m_codes.empty(); }
  bool break_pending() const { return m_break; }
  bool input_ended() const { return m_ended && m_codes.empty(); }
  std::size_t size() const { return m_codes.size(); }

  // Takes the first waiting code; the queue must not be empty.
  std::uint8_t pop() {
    std::uint8_t code = m_codes.front();
    m_codes.pop_front();
    return code;
  }

 private:
  std::deque<std::uint8_t> m_codes;
  bool m_break = false;
  bool m_ended = false;
};

}  // namespace pc
