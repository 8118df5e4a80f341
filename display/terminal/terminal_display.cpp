#include "display/terminal/terminal_display.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "pc/code_page_437.h"

#include "display/terminal/fd_writing.h"
#include "display/terminal/screen_frames.h"

namespace display::terminal {

TerminalDisplay::TerminalDisplay(std::unique_ptr<TerminalSession> session, TerminalCapabilities capabilities,
                                 std::string typed_ahead)
    : m_session(std::move(session)), m_capabilities(capabilities), m_typed_ahead(std::move(typed_ahead)) {
  update_size();
  m_reader = std::thread([this] { reader_loop(); });
}

TerminalDisplay::~TerminalDisplay() {
  stop_reader();
  if (m_session) m_session->restore();
}

void TerminalDisplay::stop_reader() {
  if (!m_reader.joinable()) return;
  m_stop.store(true);
  m_session->wake();
  m_reader.join();
}

// ---- The reader thread.

void TerminalDisplay::post(std::vector<KeyEvent>& keys, bool ended) {
  std::size_t from = 0;
  while (from < keys.size() || ended) {
    std::size_t to = from;
    while (to < keys.size() && keys[to].kind != KeyEvent::Kind::suspend) ++to;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_inbox.keys.insert(m_inbox.keys.end(), keys.begin() + static_cast<std::ptrdiff_t>(from),
                          keys.begin() + static_cast<std::ptrdiff_t>(to));
      if (ended && to == keys.size()) m_inbox.ended = true;
      if (to > from || m_inbox.ended) m_attention.store(true, std::memory_order_release);
    }
    m_posted.notify_all();
    if (to == keys.size()) break;
    // Ctrl-Z: the process stops here, with the terminal given back, until it is continued.
    TerminalSession::suspend();
    from = to + 1;
  }
  keys.clear();
}

void TerminalDisplay::reader_loop() {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed(m_typed_ahead, keys);
  post(keys, false);
  pollfd fds[2] = {{m_session->input_fd(), POLLIN, 0}, {m_session->wake_fd(), POLLIN, 0}};
  char buffer[4096];
  while (!m_stop.load()) {
    // A partial sequence (a lone Esc above all) is settled when no byte follows soon.
    const int ready = ::poll(fds, 2, decoder.pending() ? kEscapeTimeoutMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      post(keys, true);
      return;
    }
    if (ready == 0) {
      decoder.flush(keys);
      post(keys, false);
      continue;
    }
    if (fds[1].revents != 0) {
      m_session->drain_wake();
      if (m_stop.load()) return;
      const bool resized = TerminalSession::take_resized();
      const bool continued = TerminalSession::take_continued();
      if (resized || continued) {
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_inbox.resized |= resized;
          m_inbox.continued |= continued;
          m_attention.store(true, std::memory_order_release);
        }
        m_posted.notify_all();
      }
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(fds[0].fd, buffer, sizeof buffer);
      if (n > 0) {
        decoder.feed(std::string(buffer, static_cast<std::size_t>(n)), keys);
        post(keys, false);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal is gone (hung up or closed): no key will come again.
        decoder.flush(keys);
        post(keys, true);
        return;
      }
    }
  }
}

// ---- The program's thread.

bool TerminalDisplay::too_small() const { return m_size.columns < kMinimumColumns || m_size.rows < kMinimumRows; }

void TerminalDisplay::update_size() {
  m_size = m_session->size();
  // A terminal may report any size: beyond the largest the frames are made for, the
  // rest stays black, and pixel sizes are kept to the same proportion.
  const auto clamp_size = [](int value, int most) { return std::clamp(value, 0, most); };
  const int columns = clamp_size(m_size.columns, kMaximumColumns);
  const int rows = clamp_size(m_size.rows, kMaximumRows);
  // Sizes in pixels: the kernel's, else the terminal's answers (taken for the size they
  // were given at), else from the cell size.
  long width_px = m_size.width_px;
  long height_px = m_size.height_px;
  if (width_px <= 0 || height_px <= 0) {
    if (m_capabilities.cell_width_px > 0 && m_capabilities.cell_height_px > 0) {
      width_px = static_cast<long>(m_capabilities.cell_width_px) * m_size.columns;
      height_px = static_cast<long>(m_capabilities.cell_height_px) * m_size.rows;
    } else {
      width_px = m_capabilities.text_width_px;
      height_px = m_capabilities.text_height_px;
    }
  }
  if (m_size.columns > 0 && m_size.rows > 0) {
    width_px = width_px * columns / m_size.columns;
    height_px = height_px * rows / m_size.rows;
  }
  constexpr long kMostPixels = 1L << 16;
  m_size.columns = columns;
  m_size.rows = rows;
  m_size.width_px = static_cast<int>(std::clamp(width_px, 0L, kMostPixels));
  m_size.height_px = static_cast<int>(std::clamp(height_px, 0L, kMostPixels));
  m_placement = choose_pixel_placement(m_capabilities.protocol, m_size.columns, m_size.rows, m_size.width_px,
                                       m_size.height_px, m_capabilities.graphics_max_width_px,
                                       m_capabilities.graphics_max_height_px);
}

void TerminalDisplay::take_inbox(std::unique_lock<std::mutex>&) {
  bool new_limit = false;
  for (const KeyEvent& event : m_inbox.keys) {
    if (event.kind != KeyEvent::Kind::graphics_limit) {
      m_keys.push_back(event);
    } else if (m_capabilities.protocol == GraphicsProtocol::sixel) {
      m_capabilities.graphics_max_width_px = event.width_px;
      m_capabilities.graphics_max_height_px = event.height_px;
      new_limit = true;
    }
  }
  m_inbox.keys.clear();
  if (m_inbox.ended) m_ended = true;
  // A sixel terminal's limit may change with its size: it is asked again, and its
  // answer places the picture anew.
  if (m_inbox.resized && m_capabilities.protocol == GraphicsProtocol::sixel) {
    m_session->write_all(kGraphicsLimitQuery);
  }
  if (m_inbox.resized || new_limit) update_size();
  if (m_inbox.resized || m_inbox.continued || new_limit) m_redraw = true;
  // The stop gave the terminal back with mouse reporting off: on again if still wanted.
  if (m_inbox.continued) m_mouse_on = false;
  m_inbox.resized = m_inbox.continued = false;
  m_attention.store(false, std::memory_order_relaxed);
}

void TerminalDisplay::deliver_keys(pc::Keyboard& keyboard) {
  while (!m_keys.empty()) {
    const KeyEvent key = m_keys.front();
    m_keys.pop_front();
    if (key.kind == KeyEvent::Kind::mouse) {
      point(key.mouse, keyboard);
      continue;
    }
    if (key.kind != KeyEvent::Kind::key) continue;  // a suspension was acted on as it came
    keyboard.push(key.key);
    m_pointer.picture_gone();
    m_break_seen = m_break_seen || key.key.is_break;
  }
  if (m_ended) keyboard.end_input();
  update_mouse_reporting();
}

explore::Point TerminalDisplay::screen_pixel(double column, double row) const {
  double left = 0, top = 0, columns = 1, rows = 1;
  if (m_capabilities.protocol != GraphicsProtocol::cells) {
    left = m_placement.left;
    top = m_placement.top;
    columns = m_placement.cell_width_px > 0 ? pc::kGraphicsWidth * m_placement.scale / double(m_placement.cell_width_px)
                                            : m_placement.columns;
    rows = m_placement.cell_height_px > 0 ? pc::kGraphicsHeight * m_placement.scale / double(m_placement.cell_height_px)
                                          : m_placement.rows;
  } else {
    const double cell_aspect =
        m_placement.cell_height_px > 0 ? static_cast<double>(m_placement.cell_width_px) / m_placement.cell_height_px : 0;
    const CellGeometry g = choose_cell_geometry(m_size.columns, m_size.rows, m_capabilities.symbols, cell_aspect);
    left = g.left;
    top = g.top;
    columns = g.columns;
    rows = g.rows;
  }
  return {(column - left) * pc::kGraphicsWidth / columns, (row - top) * pc::kGraphicsHeight / rows};
}

void TerminalDisplay::point(const MouseReport& report, pc::Keyboard& keyboard) {
  if (!m_can_point || !m_pointer.pointing() || too_small()) return;
  // Pixels cannot be placed once the cell size is lost (a resize to a terminal that
  // does not say it); reporting is asked afresh with the next picture.
  if (m_mouse_pixels && (m_placement.cell_width_px <= 0 || m_placement.cell_height_px <= 0)) return;
  // The middle of the cell (1-based), or of the terminal's pixel, in cells.
  const double first_pixel = m_capabilities.mouse_first_pixel - 0.5;
  const explore::Point p = m_mouse_pixels ? screen_pixel((report.x - first_pixel) / m_placement.cell_width_px,
                                                         (report.y - first_pixel) / m_placement.cell_height_px)
                                          : screen_pixel(report.x - 0.5, report.y - 0.5);
  const bool motion = (report.button & 32) != 0;
  const int button = report.button & ~(4 | 8 | 16 | 32);  // without Shift, Alt, Ctrl and motion
  std::string keys;
  if (motion) {
    if (button == 0) m_pointer.move(p);
    show_place(m_pointer.coordinate(p));
  } else if (button == 0) {
    if (report.released) keys = m_pointer.release(p);
    else m_pointer.press(p);
  } else if (report.released) {
    return;
  } else if (button == 64 || button == 65) {
    keys = m_pointer.wheel(p, button == 64);
  } else if (button == 2 || button == 128) {
    keys = m_pointer.back();
  } else if (button == 129) {
    keys = m_pointer.forward();
  }
  explore::type_keys(keys, keyboard);  // one view at a time: empty while one is on its way
}

std::optional<BoxOutline> TerminalDisplay::box_to_show(const pc::Screens& screens) const {
  const std::optional<explore::Square> box = m_pointer.box();
  if (!box || !m_pointer.pointing() || screens.mode() != pc::VideoMode::graphics) return std::nullopt;
  return BoxOutline::around(*box);
}

void TerminalDisplay::show_place(const std::string& place) {
  // Inside tmux the title would become the pane's, unasked.
  static const bool in_tmux = std::getenv("TMUX") != nullptr;
  if (in_tmux || place == m_place_shown || m_program.empty()) return;
  m_place_shown = place;
  m_session->save_title();
  m_session->write_all("\x1b]2;" + m_program + (place.empty() ? "" : " - " + place) + "\x07");
}

void TerminalDisplay::update_mouse_reporting() {
  const bool wanted = m_can_point && m_pointer.standing() && !m_shut_down;
  if (wanted == m_mouse_on) return;
  m_mouse_on = wanted;
  // Positions in pixels need the cell's size in pixels to be turned into the screen's.
  m_mouse_pixels = wanted && m_capabilities.mouse_pixels && m_placement.cell_width_px > 0 &&
                   m_placement.cell_height_px > 0;
  m_session->write_all(!wanted ? std::string(kMouseOff)
                               : std::string(kMouseOn) + (m_mouse_pixels ? kMousePixelsOn : ""));
}

void TerminalDisplay::service(const pc::Screens& screens, pc::Keyboard& keyboard) {
  std::unique_lock<std::mutex> lock(m_mutex);
  take_inbox(lock);
  while (too_small() && !m_ended) {
    // The program waits for room; keys typed meanwhile are kept, and only the break key acts.
    for (const KeyEvent& key : m_keys) {
      if (key.kind == KeyEvent::Kind::key && key.key.is_break) {
        keyboard.push_break();
        m_break_seen = true;
        return;
      }
    }
    lock.unlock();
    show(screens);
    lock.lock();
    m_posted.wait(lock, [this] { return m_attention.load(std::memory_order_relaxed); });
    take_inbox(lock);
  }
  lock.unlock();
  deliver_keys(keyboard);
  if (m_redraw || m_notice_shown || box_to_show(screens) != m_box_shown) show(screens);
}

void TerminalDisplay::wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) {
  // A picture that stood is pointed at from now on; the view pointed at while it was
  // on its way is typed.
  explore::type_keys(m_pointer.program_waits(keyboard.has_key()), keyboard);
  if (!m_keys.empty() || m_ended || m_attention.load(std::memory_order_acquire)) service(screens, keyboard);
  show(screens);
  update_mouse_reporting();
  while (m_bands_pending && !m_shut_down) show(screens);  // the whole picture, frame by frame
  while (!keyboard.has_key() && !keyboard.break_pending() && !keyboard.input_ended()) {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_posted.wait(lock, [this] { return m_attention.load(std::memory_order_relaxed); });
    }
    service(screens, keyboard);
    // A redraw while the picture stands (a resize, a return from a stop, the box moved)
    // is sent whole, frame by frame; the pointer's next move is taken between frames, so
    // that a box dragged over a large picture follows the pointer.
    while (m_bands_pending && !m_shut_down && !m_attention.load(std::memory_order_acquire)) show(screens);
  }
}

void TerminalDisplay::mode_changed(const pc::Screens& screens) {
  m_pointer.picture_gone();
  update_mouse_reporting();
  m_redraw = true;
  show(screens);
}

void TerminalDisplay::show(const pc::Screens& screens) {
  if (m_shut_down) return;
  draw(screens);
  // The next refresh is counted from the end of this one, so that a frame slow to make
  // (a large pixel image) still leaves the picture most of the time.
  m_last_frame = std::chrono::steady_clock::now();
}

void TerminalDisplay::draw(const pc::Screens& screens) {
  m_frame_started = std::chrono::steady_clock::now();
  const bool kitty = m_capabilities.protocol == GraphicsProtocol::kitty;
  std::string out;
  if (m_redraw || too_small()) {
    if (m_image_shown && kitty) out += kKittyDeleteAll;
    m_image_shown = false;
  }
  if (too_small()) {
    m_bands_pending = false;  // the picture is drawn afresh when it fits again
    if (m_notice_shown && !m_redraw) return;
    const CellFrame notice = too_small_frame(m_size.columns, m_size.rows);
    out += encode_frame(nullptr, notice, m_capabilities.depth);
    m_shown = notice;
    m_notice_shown = true;
    m_redraw = false;
    m_session->write_all(out);
    return;
  }
  if (m_notice_shown) {
    m_notice_shown = false;
    m_redraw = true;
  }
  const std::optional<BoxOutline> box = box_to_show(screens);
  if (!m_redraw && !m_bands_pending && screens.revision() == m_shown_revision && box == m_box_shown) return;
  if (m_redraw) m_shown.reset();
  m_box_shown = box;

  const bool graphics = screens.mode() == pc::VideoMode::graphics;
  if (graphics && m_capabilities.protocol != GraphicsProtocol::cells) {
    draw_pixels(screens, box, out);
  } else {
    if (m_image_shown) {
      // Back in text: the image goes, and the screen is drawn afresh over it.
      if (kitty) out += kKittyDeleteAll;
      m_image_shown = false;
      m_shown.reset();
    }
    const double cell_aspect =
        m_placement.cell_height_px > 0 ? static_cast<double>(m_placement.cell_width_px) / m_placement.cell_height_px : 0;
    CellFrame next = graphics ? graphics_frame(screens.graphics_screen(), m_capabilities.symbols, m_size.columns,
                                               m_size.rows, cell_aspect, box)
                              : text_frame(screens.text_screen(), m_size.columns, m_size.rows);
    out += encode_frame(m_shown ? &*m_shown : nullptr, next, m_capabilities.depth);
    m_shown = std::move(next);
  }
  m_redraw = false;
  m_shown_revision = screens.revision();
  m_frame_costs.largest_bytes = std::max(m_frame_costs.largest_bytes, out.size());
  m_frame_costs.longest = std::max(m_frame_costs.longest, std::chrono::steady_clock::now() - m_frame_started);
  if (!out.empty()) m_session->write_all(out);
}

void TerminalDisplay::draw_pixels(const pc::Screens& screens, const std::optional<BoxOutline>& box,
                                  std::string& out) {
  const GraphicsProtocol protocol = m_capabilities.protocol;
  const pc::GraphicsScreen& screen = screens.graphics_screen();
  const auto move_to = [&out](int column, int row) {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  };
  if (!m_image_shown) {
    // Every cell black, written as such: the terminal's own background never shows.
    CellFrame blank(m_size.columns, m_size.rows, Cell{U' ', 0x000000, 0x000000});
    out += encode_frame(m_shown ? &*m_shown : nullptr, blank, m_capabilities.depth);
    m_shown = std::move(blank);
    // kitty's bands that are black need no image, the cells are black; other protocols
    // draw every band once.
    m_band_shown.assign(static_cast<std::size_t>(m_placement.bands()), {});
    if (protocol == GraphicsProtocol::kitty) {
      for (int band = 0; band < m_placement.bands(); ++band) {
        int first = 0;
        int last = 0;
        m_placement.screen_rows(band, first, last);
        if (first < pc::kGraphicsHeight) {
          m_band_shown[static_cast<std::size_t>(band)].assign(
              static_cast<std::size_t>((last - first + 1) * pc::kGraphicsWidth), 0);
        }
      }
    }
    m_image_shown = true;
  }
  // Each band that shows other pixels than it did, as long as the frame has room.
  m_bands_pending = false;
  for (int band = 0; band < m_placement.bands(); ++band) {
    int first = 0;
    int last = 0;
    m_placement.screen_rows(band, first, last);
    if (first >= pc::kGraphicsHeight) continue;  // below the picture: black cells
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>((last - first + 1) * pc::kGraphicsWidth));
    for (int y = first; y <= last; ++y) {
      for (int x = 0; x < pc::kGraphicsWidth; ++x) {
        rows.push_back(box ? box->over(x, y, screen.pixel(x, y)) : screen.pixel(x, y));
      }
    }
    std::vector<std::uint8_t>& shown = m_band_shown[static_cast<std::size_t>(band)];
    if (rows == shown) continue;
    if (out.size() >= kFrameBudget || std::chrono::steady_clock::now() - m_frame_started >= kFrameTimeBudget) {
      m_bands_pending = true;
      break;
    }
    move_to(m_placement.left + 1, m_placement.top + band + 1);
    out += pixel_band(protocol, screen, m_placement, band, box);
    shown = std::move(rows);
  }
}

void TerminalDisplay::print_final_screen(const pc::Screens& screens) {
  const pc::CellGrid& grid = screens.text_screen();
  const auto row_text = [&grid](int row) {
    std::string text;
    for (int column = 1; column <= grid.columns(); ++column) pc::append_utf8(text, pc::cp437_to_unicode(grid.at(column, row)));
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
  };
  int first = 1;
  while (first < grid.cursor_row() && row_text(first).empty()) ++first;
  std::string out;
  for (int row = first; row <= grid.cursor_row(); ++row) out += row_text(row) + "\r\n";
  // After the session gave the terminal back, so past its own write_all.
  write_fully(m_session->output_fd(), out.data(), out.size());
}

void TerminalDisplay::shut_down(const pc::Screens& screens) {
  if (m_shut_down) return;
  stop_reader();
  if (m_image_shown && m_capabilities.protocol == GraphicsProtocol::kitty) m_session->write_all(kKittyDeleteAll);
  m_shut_down = true;
  m_session->restore();
  if (!m_break_seen) print_final_screen(screens);
  for (const std::string& command : m_pointer.render_commands()) std::fprintf(stderr, "%s\n", command.c_str());
}

}  // namespace display::terminal
