#include "pc/machine.h"

#include <cstring>

namespace pc {
namespace {

constexpr std::int16_t kGraphicsNotDetected = -2;
constexpr char kNotInitializedMessage[] = "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";
constexpr int kEnter = 13;
constexpr int kBackspace = 8;

}  // namespace

Machine::Machine(DisplayPort& port) : m_port(port), m_text(kTextColumns, kTextRows) {}

void Machine::clrscr() {
  current_grid().clear();
  ++m_revision;
}

void Machine::gotoxy(int column, int row) {
  current_grid().move_cursor(column, row);
  ++m_revision;
}

void Machine::write(std::string_view bytes) {
  CellGrid& grid = current_grid();
  for (char byte : bytes) grid.put(static_cast<std::uint8_t>(byte));
  ++m_revision;
}

int Machine::read_key() {
  for (;;) {
    if (m_keyboard.break_pending()) throw ProgramEnd{EndReason::break_key};
    if (m_keyboard.has_key()) return m_keyboard.pop();
    if (m_keyboard.input_ended()) return -1;
    m_port.wait_for_key(m_screens, m_keyboard);
  }
}

int Machine::getch() { return read_key(); }

int Machine::getche() {
  const int key = read_key();
  // The prefix 0 of a key without a character has nothing to show.
  if (key > 0) {
    const char echo = static_cast<char>(key);
    write(std::string_view(&echo, 1));
  }
  return key;
}

void Machine::erase_before_cursor() {
  CellGrid& grid = current_grid();
  int column = grid.cursor_column() - 1;
  int row = grid.cursor_row();
  if (column < 1) {
    if (row == 1) return;
    column = grid.columns();
    --row;
  }
  grid.poke(column, row, ' ');
  grid.move_cursor(column, row);
  ++m_revision;
}

char* Machine::gets(LineBuffer& buffer) {
  char line[kLineCapacity];
  std::size_t length = 0;
  bool any_key = false;
  for (;;) {
    const int key = read_key();
    if (key < 0) {
      if (!any_key) return nullptr;
      break;
    }
    any_key = true;
    if (key == kEnter) {
      write("\r\n");
      break;
    }
    if (key == 0) {
      read_key();  // a function or cursor key: its scan code is no text either
      continue;
    }
    if (key == kBackspace) {
      if (length > 0) {
        --length;
        erase_before_cursor();
      }
      continue;
    }
    // Other control keys are not text; keys past the buffer's capacity are refused.
    if (key < 0x20 || length == kLineCapacity) continue;
    line[length++] = static_cast<char>(key);
    const char echo = static_cast<char>(key);
    write(std::string_view(&echo, 1));
  }
  std::memcpy(buffer, line, length);
  buffer[length] = '\0';
  return buffer;
}

void Machine::initgraph(std::int16_t* driver, std::int16_t* graphics_mode, const char* /*driver_path*/) {
  // The driver is part of the program, so the path that would name its folder is
  // not needed; what can fail is the display, which is asked once, at the first start.
  if (!m_graphics_started && !m_graphics_failed) {
    m_graphics_failed = !(*driver == 1 && *graphics_mode == 1 && m_port.can_show_graphics());
  }
  if (m_graphics_failed || *driver < 0) {
    *driver = kGraphicsNotDetected;
    return;
  }
  m_graphics_started = true;
  m_graphics.clear();
  m_mode = VideoMode::graphics;
  ++m_revision;
  m_port.mode_changed(m_screens);
}

void Machine::restorecrtmode() {
  m_text.clear();
  const bool switched = m_mode != VideoMode::text;
  m_mode = VideoMode::text;
  ++m_revision;
  if (switched) m_port.mode_changed(m_screens);
}

void Machine::graphics_not_initialized() {
  write(kNotInitializedMessage);
  throw ProgramEnd{EndReason::graphics_not_initialized};
}

}  // namespace pc
