// The emulated PC: its text screen, graphics screen and keyboard, and the console,
// keyboard and graphics services that the programs call, shown through one Display.
// It knows nothing of any particular display and calls no operating-system service.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "display/display.h"
#include "pc/cell_grid.h"
#include "pc/graphics_screen.h"
#include "pc/keyboard.h"

namespace pc {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
// The line buffer holds at most 80 typed characters and the closing NUL.
inline constexpr std::size_t kLineCapacity = 80;
using LineBuffer = char[kLineCapacity + 1];

enum class VideoMode { text, graphics };

// Why the machine ends the program on its own.
enum class EndReason {
  graphics_not_initialized,  // putpixel without graphics; exit status 255
  break_key,                 // Ctrl-C
};

// What a picture shows, for the files in which it is saved.
struct PictureInfo {
  std::string program;  // "biomorph" or "radiolar"
  std::string method;   // the formula or colouring method, as its caption names it
  double origin_x = 0;
  double origin_y = 0;
  float side = 0;
};

class Machine {
 public:
  explicit Machine(display::Display& display);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- The state that displays show.
  VideoMode mode() const { return m_mode; }
  const CellGrid& text_screen() const { return m_text; }
  const GraphicsScreen& graphics_screen() const { return m_graphics; }
  // The character grid of the mode in force (80 x 25 in text mode, 40 x 25 in graphics).
  const CellGrid& active_grid() const { return m_mode == VideoMode::graphics ? m_graphics.text() : m_text; }
  // Changes whenever anything shown changes, so that a display can skip a redraw.
  std::uint64_t revision() const { return m_revision; }
  Keyboard& keyboard() { return m_keyboard; }
  display::Display& display() { return m_display; }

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
    if (!m_keyboard.has_key() && !m_keyboard.break_pending()) m_display.poll_keys(*this);
    if (m_keyboard.break_pending()) end(EndReason::break_key);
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
    m_display.pixel_plotted(*this);
  }
  // Back to the text mode, blank, cursor at column 1, row 1.
  void restorecrtmode();

  // ---- Ends and events.
  // Called when the machine ends the program (break key, graphics error), after the
  // display has been shut down. It must not return; if it does, the program exits.
  void set_end_handler(std::function<void(EndReason)> handler) { m_end_handler = std::move(handler); }
  // Told when a picture stands, complete or stopped, before the key that ends it.
  void set_picture_listener(std::function<void(const PictureInfo&)> listener) {
    m_picture_listener = std::move(listener);
  }
  void picture_stands(const PictureInfo& info) {
    if (m_picture_listener) m_picture_listener(info);
  }

 private:
  CellGrid& current_grid() { return m_mode == VideoMode::graphics ? m_graphics.text() : m_text; }
  int read_key();
  void erase_before_cursor();
  [[noreturn]] void graphics_not_initialized();
  [[noreturn]] void end(EndReason reason);

  display::Display& m_display;
  CellGrid m_text;
  GraphicsScreen m_graphics;
  Keyboard m_keyboard;
  VideoMode m_mode = VideoMode::text;
  bool m_graphics_started = false;  // a start succeeded; the driver is loaded
  bool m_graphics_failed = false;   // the first start failed; every later one fails too
  std::uint64_t m_revision = 0;
  std::function<void(EndReason)> m_end_handler;
  std::function<void(const PictureInfo&)> m_picture_listener;
};

}  // namespace pc
