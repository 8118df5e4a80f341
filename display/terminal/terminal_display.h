// The terminal display: the machine's screens drawn in the terminal the program runs
// in, and its keys read from there. A reader thread decodes the terminal's bytes into
// PC key codes and hands them over when the machine tests or waits for a key; the
// machine's own thread builds each frame in one buffer and writes it at once, only what
// changed, at most about 30 times a second while a picture is drawn.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "display/terminal/box_outline.h"
#include "display/terminal/capabilities.h"
#include "display/terminal/cell_frame.h"
#include "display/terminal/key_decoder.h"
#include "display/terminal/pixel_images.h"
#include "display/terminal/terminal_session.h"
#include "explore/pointing.h"

namespace display::terminal {

class TerminalDisplay : public Display {
 public:
  // Takes over `session` (a terminal in raw mode). `typed_ahead` holds bytes that came
  // in before the display existed (during the queries); they are the first keys.
  TerminalDisplay(std::unique_ptr<TerminalSession> session, TerminalCapabilities capabilities,
                  std::string typed_ahead);
  ~TerminalDisplay() override;

  bool can_show_graphics() const override { return true; }
  void poll_keys(const pc::Screens& screens, pc::Keyboard& keyboard) override {
    if (m_attention.load(std::memory_order_acquire)) service(screens, keyboard);
  }
  void pixel_plotted(const pc::Screens& screens, pc::Keyboard& /*keyboard*/) override {
    if (++m_pixels_since_check < kPixelsPerClockCheck) return;
    m_pixels_since_check = 0;
    if (std::chrono::steady_clock::now() - m_last_frame >= kFrameInterval) show(screens);
  }
  void wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) override;
  void mode_changed(const pc::Screens& screens) override;
  void shut_down(const pc::Screens& screens) override;

  // Pointing with the mouse while a picture stands: what a view must keep to.
  void explore_within(const explore::Limits& limits) {
    m_pointer = explore::Pointer(limits);
    m_program = limits.program;
    m_can_point = true;
  }
  plot::PictureObserver* picture_observer() override { return &m_pictures; }

  // Draws what the machine shows now, if it changed since the last frame. Called by the
  // display itself; public for the benchmark.
  void show(const pc::Screens& screens);

  const TerminalCapabilities& capabilities() const { return m_capabilities; }
  // Whether rows of a pixel picture wait for the next frame (for the benchmark, which
  // shows them all as wait_for_key does).
  bool frames_pending() const { return m_bands_pending; }
  // The largest frame written so far and the longest time one took to make (its
  // writing waits on the terminal, which reads as fast as it draws).
  struct FrameCosts {
    std::size_t largest_bytes = 0;
    std::chrono::steady_clock::duration longest{};
  };
  const FrameCosts& frame_costs() const { return m_frame_costs; }

 private:
  static constexpr int kPixelsPerClockCheck = 64;
  static constexpr std::chrono::milliseconds kFrameInterval{33};
  static constexpr int kEscapeTimeoutMs = 50;
  // The most one frame of a pixel protocol sends; rows beyond it go in the next frame.
  static constexpr std::size_t kFrameBudget = 60 * 1024;
  static constexpr std::chrono::milliseconds kFrameTimeBudget{5};

  // What the reader thread has for the machine.
  struct Inbox {
    std::deque<KeyEvent> keys;
    bool ended = false;
    bool resized = false;
    bool continued = false;
  };

  // Hears of the pictures for the pointer.
  class Pictures : public plot::PictureObserver {
   public:
    explicit Pictures(explore::Pointer& pointer) : m_pointer(pointer) {}
    void picture_starts(const plot::PictureInfo& /*info*/) override { m_pointer.picture_gone(); }
    void picture_stands(const plot::PictureInfo& info, const pc::GraphicsScreen& /*screen*/) override {
      m_pointer.picture_stands(info);
    }

   private:
    explore::Pointer& m_pointer;
  };

  // A mouse report on the standing picture: the keys of the view it picks, if any, go
  // into `keyboard`.
  void point(const MouseReport& report, pc::Keyboard& keyboard);
  // The graphics screen's pixel under a place of the terminal, in cells from its
  // top-left corner (fractions allowed), as the screen is drawn now.
  explore::Point screen_pixel(double column, double row) const;
  // The box being dragged, as the next frame draws it over the picture.
  std::optional<BoxOutline> box_to_show(const pc::Screens& screens) const;
  // The complex number under the pointer in the terminal's title (empty: the name only).
  void show_place(const std::string& place);
  // Mouse reporting on while a picture stands, off at once after.
  void update_mouse_reporting();

  void draw(const pc::Screens& screens);
  // The picture in the pixel protocol: on a fresh screen the black cells and (kitty) the
  // image, then the bands that changed, as many as the frame's budget takes.
  // The box's outline, if any, is drawn into the bands it crosses.
  void draw_pixels(const pc::Screens& screens, const std::optional<BoxOutline>& box, std::string& out);
  // Prints the text screen's rows that hold text, through the cursor's, on the normal
  // screen, as the PC's screen stayed when the program ended.
  void print_final_screen(const pc::Screens& screens);
  void reader_loop();
  void post(std::vector<KeyEvent>& keys, bool ended);
  // Takes everything the reader thread posted: keys into the machine, a resize or a
  // return from a stop into a redraw. While the terminal is too small, waits (drawing
  // the notice) until it is large enough, the break key comes or the input ends.
  void service(const pc::Screens& screens, pc::Keyboard& keyboard);
  void take_inbox(std::unique_lock<std::mutex>& lock);
  void deliver_keys(pc::Keyboard& keyboard);
  void stop_reader();
  bool too_small() const;
  void update_size();

  std::unique_ptr<TerminalSession> m_session;
  TerminalCapabilities m_capabilities;
  std::string m_typed_ahead;

  // Shared with the reader thread.
  std::mutex m_mutex;
  std::condition_variable m_posted;
  Inbox m_inbox;
  std::atomic<bool> m_attention{false};
  std::atomic<bool> m_stop{false};
  std::thread m_reader;

  // The machine's thread only.
  std::deque<KeyEvent> m_keys;  // received, not yet in the machine (held while too small)
  bool m_ended = false;
  TerminalSize m_size;
  PixelPlacement m_placement;
  std::vector<std::vector<std::uint8_t>> m_band_shown;  // the screen rows each band shows now
  bool m_bands_pending = false;  // bands changed that the last frame had no room for
  bool m_break_seen = false;     // the break key went to the program: nothing is printed at the end
  std::optional<CellFrame> m_shown;   // what the terminal shows in cells; none after a clear is due
  bool m_image_shown = false;     // a pixel image is on the screen
  std::uint64_t m_shown_revision = 0;
  bool m_redraw = true;
  bool m_notice_shown = false;
  int m_pixels_since_check = 0;
  std::chrono::steady_clock::time_point m_last_frame{};
  bool m_shut_down = false;
  FrameCosts m_frame_costs;
  std::chrono::steady_clock::time_point m_frame_started;
  explore::Pointer m_pointer{explore::Limits{}};
  Pictures m_pictures{m_pointer};
  bool m_mouse_on = false;
  bool m_mouse_pixels = false;  // the reports give pixels (mode 1016 is on)
  std::optional<BoxOutline> m_box_shown;  // the box the terminal shows now
  bool m_can_point = false;  // the limits are known
  std::string m_program;      // for the title
  std::string m_place_shown;
};

}  // namespace display::terminal
