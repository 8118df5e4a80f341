// Owns the terminal while a program runs on it: raw mode (no echo, no line editing, no
// signals from the keyboard), the alternate screen, no autowrap, and the restoring of
// all of it on every way out: a normal end, an error, and the signals that end, stop
// or crash the process, whose handlers restore the terminal with async-signal-safe calls
// only and then let the signal act as it would have. Ctrl-Z and SIGTSTP restore the
// terminal before the stop and take it again on SIGCONT.
#pragma once

#include <atomic>
#include <memory>
#include <string>

// Mouse reporting for pointing at a picture: presses, releases and every motion (1003,
// for the place under the pointer in the title; 1002, motion while a button is down,
// first, for a terminal that has only that), in the SGR form (1006), with positions in
// pixels (1016) where the terminal has them. 1016 goes off before 1006: in xterm both
// are one setting. Off again on every way out.
#define BIOMORPH_MOUSE_REPORTING_OFF "\x1b[?1016l\x1b[?1006l\x1b[?1003l\x1b[?1002l"
inline constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1003h\x1b[?1006h";
inline constexpr char kMousePixelsOn[] = "\x1b[?1016h";
inline constexpr char kMouseOff[] = BIOMORPH_MOUSE_REPORTING_OFF;

namespace display::terminal {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int width_px = 0;   // the text area in pixels, 0 when the terminal does not say
  int height_px = 0;
};

class TerminalSession {
 public:
  // Takes the terminal on `input_fd` / `output_fd` (both must be the same terminal).
  // Returns nullptr with `error` set when they are not a terminal or raw mode fails.
  // Only one session exists at a time, since signal handlers are process-wide. With
  // `alternate_screen` false the screen is left alone (for a short exchange of queries).
  static std::unique_ptr<TerminalSession> open(int input_fd, int output_fd, std::string& error,
                                               bool alternate_screen = true);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back as it was found: settings, screen, cursor, signal handlers.
  // Called by the display's shut_down and by the destructor; a second call does nothing.
  void restore();

  int input_fd() const { return m_input_fd; }
  int output_fd() const { return m_output_fd; }
  // A descriptor that becomes readable when a signal handler has news (a resize, a
  // return from a stop) or when wake() is called; the reader thread polls it.
  int wake_fd() const;
  void wake();
  // Empties the wake descriptor.
  void drain_wake();

  // Writes all of `bytes` at once (as far as the kernel takes them).
  void write_all(const std::string& bytes);
  TerminalSize size() const;

  // Whether the terminal changed size, or the process came back from a stop (and the
  // screen must be drawn again), since the last call. Each call clears its flag.
  static bool take_resized();
  static bool take_continued();

  // The window title is about to change (OSC 2): the terminal is told to save it first
  // (XTWINOPS 22), unless it is saved already, and it is given back (23) with the rest
  // of the terminal on every way out, a stop included.
  void save_title();

  // Stops the process as Ctrl-Z does on a terminal in its usual mode: the terminal is
  // restored first and taken again when the process continues.
  static void suspend();

 private:
  TerminalSession(int input_fd, int output_fd, bool alternate_screen)
      : m_input_fd(input_fd), m_output_fd(output_fd), m_alternate_screen(alternate_screen) {}

  int m_input_fd;
  int m_output_fd;
  bool m_alternate_screen;
  bool m_restored = false;
};

}  // namespace display::terminal
