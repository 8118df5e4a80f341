// The emulated PC: its text screen, graphics screen and keyboard, and the console,
// keyboard and graphics services that the programs call, shown through one display
// port. It knows nothing of any particular display and calls no operating-system
// service: when the program must end (the break key, graphics never started) it
// throws ProgramEnd to whoever runs the program, which decides what ending means.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/cell_grid.h"
#include "pc/display_port.h"
#include "pc/graphics_screen.h"
#include "pc/keyboard.h"

namespace pc {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
// The line buffer holds at most 80 typed characters and the closing NUL.
inline constexpr std::size_t kLineCapacity = 80;
using LineBuffer = char[kLineCapacity + 1];

// Why the machine ends the program on its own.
enum class EndReason {
  graphics_not_initialized,  // putpixel without graphics, after the library's message
  break_key,                 // Ctrl-C
};

// Thrown out of the program's code when the machine ends the program. The screens
// are left as they stood, for whoever catches it.
struct ProgramEnd {
  EndReason reason;
};

class Machine {
 public:
  explicit Machine(DisplayPort& port);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- The state that displays show.
  const Screens& screens() const { return m_screens; }
  VideoMode mode() const { return m_mode; }
  const CellGrid& text_screen() const { return m_text; }
  const GraphicsScreen& graphics_screen() const { return m_graphics; }
  const CellGrid& active_grid() const { return m_screens.active_grid(); }
  std::uint64_t revision() const { return m_revision; }
  Keyboard& keyboard() { return m_keyboard; }

  // ---- Console.
  void clrscr();
  void gotoxy(int column, int row);
  int wherex() const { return active_grid().cursor_column(); }
  int wherey() const { return active_grid().cursor_row(); }
  // Shows the bytes at the cursor by the console's output rules, at once.
  void write(std::string_view bytes);

  // ---- Keyboard.
  // Non-zero while a key is waiting; never takes it.
  int kbhit() {
    if (!m_keyboard.has_key() && !m_keyboard.break_pending()) m_port.poll_keys(m_screens, m_keyboard);
    if (m_keyboard.break_pending()) throw ProgramEnd{EndReason::break_key};
    return m_keyboard.has_key() ? 1 : 0;
  }
  // The next key code, waiting for one; -1 once the input has ended.
  int getch();
  // The same, echoing the character at the cursor.
  int getche();
  // Reads one line with echo and Backspace editing into `buffer`, without its line end.
  // At most kLineCapacity characters are stored; keys past them are refused. Returns
  // `buffer`, or nullptr when the input ended before any key was read (buffer unchanged).
  char* gets(LineBuffer& buffer);

  // ---- Graphics.
  // Switches to the 320 x 200 four-colour mode (driver 1, mode 1), or leaves a negative
  // driver number when the display cannot show graphics; a failed start is final.
  void initgraph(std::int16_t* driver, std::int16_t* graphics_mode, const char* driver_path);
  void putpixel(int x, int y, int colour) {
    if (!m_graphics_started) graphics_not_initialized();
    m_graphics.set_pixel(x, y, colour);
    ++m_revision;
    m_port.pixel_plotted(m_screens, m_keyboard);
  }
  // Back to the text mode, blank, cursor at column 1, row 1.
  void restorecrtmode();

 private:
  CellGrid& current_grid() { return m_mode == VideoMode::graphics ? m_graphics.text() : m_text; }
  int read_key();
  void erase_before_cursor();
  [[noreturn]] void graphics_not_initialized();

  DisplayPort& m_port;
  CellGrid m_text;
  GraphicsScreen m_graphics;
  Keyboard m_keyboard;
  VideoMode m_mode = VideoMode::text;
  bool m_graphics_started = false;  // a start succeeded; the driver is loaded
  bool m_graphics_failed = false;   // the first start failed; every later one fails too
  std::uint64_t m_revision = 0;
  Screens m_screens{m_text, m_graphics, m_mode, m_revision};
};

}  // namespace pc
