// The window display: the PC's screen in a desktop window through SDL2. It shows the
// text screen or the graphics screen at the 4:3 shape of the PC's monitor, scaled
// nearest-neighbour and letterboxed in black, turns key presses into PC key codes, and
// saves the screen on PrtSc. Everything runs on the program's thread: events are pumped
// and frames presented from poll_keys, pixel_plotted and wait_for_key.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "display/display.h"
#include "display/window/window_frame.h"
#include "display/window/window_pointing.h"
#include "files/file_writing.h"

namespace display {

struct WindowOptions {
  std::string title = "biomorph";     // the window's title: the program's name
  std::string snapshot_folder = ".";  // where PrtSc saves the screen
  // Where the window's last size is kept between runs; empty: nowhere.
  std::string size_file;
  // Refuse SDL's video drivers that show nothing (offscreen, dummy); tests turn it off
  // to run the display in-process on the dummy driver.
  bool require_desktop = true;
  explore::Limits exploring;  // what a view pointed at must keep to
};

// The window's size when it opens on a desktop of scale 1 (96 dpi): three times the
// 320 x 240 of the PC's picture; the smallest it can be made is once that.
inline constexpr int kStartWidth = 960;
inline constexpr int kStartHeight = 720;

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct WindowSizes {
  WindowSize start;
  WindowSize minimum;
};

// The size the window opens at and its minimum, for a desktop whose scale is
// `desktop_scale` (its dpi / 96: 2 on a 192-dpi screen) and whose usable area is
// `usable` (0 x 0 when unknown): the size it had when it last closed, where that fits,
// else 960 x 720 times the scale, in whole multiples of 320 x 240 so that every PC pixel
// keeps one size, made smaller while it does not fit; the minimum is 320 x 240 times
// the whole scale.
WindowSizes choose_window_sizes(double desktop_scale, WindowSize usable, std::optional<WindowSize> remembered);

// The window's last size as kept in `path` ("WIDTH HEIGHT"), when the file holds one.
std::optional<WindowSize> read_window_size(const std::string& path);
// Half the cursor's blink period: the PC's display turns it on or off every 16 frames.
inline constexpr std::uint64_t kBlinkHalfPeriodMs = 267;
// Frames are presented at most this often while the program draws.
inline constexpr std::uint64_t kFrameIntervalMs = 16;

// Whether SDL's video driver of this name shows windows on a desktop.
bool is_desktop_driver(const char* driver_name);

class WindowDisplay : public Display {
 public:
  // Starts SDL's video and opens the window. On failure returns nullptr with `error`
  // set to a message for the user.
  static std::unique_ptr<WindowDisplay> open(WindowOptions options, std::string& error);
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  bool can_show_graphics() const override { return true; }
  // Both count calls and look at the clock only every kCallsPerClockCheck calls, so
  // that a key test costs a counter; every kFrameIntervalMs the events are pumped and
  // the screen presented when it changed.
  void poll_keys(const pc::Screens& screens, pc::Keyboard& keyboard) override {
    if (++m_calls_since_clock >= kCallsPerClockCheck) service(screens, keyboard);
  }
  void pixel_plotted(const pc::Screens& screens, pc::Keyboard& keyboard) override {
    if (++m_calls_since_clock >= kCallsPerClockCheck) service(screens, keyboard);
  }
  // Presents the screen as it stands, then pumps events (redrawing for the cursor's
  // blink, resizes and exposures) until a key, a break or the window's close arrives.
  void wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) override;
  // The next screen: drawn afresh; a note of a saved screen and the pointer's place
  // leave the title.
  void mode_changed(const pc::Screens& screens) override;
  plot::PictureObserver* picture_observer() override { return &m_pointing; }
  // Closes the window and stops SDL's video; a second call does nothing.
  void shut_down(const pc::Screens& screens) override;

  // A failure is said in the window's title, since the window shows no messages of its own.
  void report_failure(const std::string& message) override;
  // A screen that PrtSc could not save; empty when none.
  std::string failure() const override { return m_error; }

  // For tests: draws the screen as it stands into the window once more and reads the
  // window's pixels back, letterbox included. False with `error` set when SDL fails.
  bool capture(const pc::Screens& screens, WindowFrame& out, std::string& error);
  SDL_Window* window() const { return m_window; }
  bool closed() const { return m_closed; }

 private:
  static constexpr std::uint32_t kCallsPerClockCheck = 512;

  explicit WindowDisplay(WindowOptions options)
      : m_options(std::move(options)),
        m_pointing(m_options.exploring, m_options.title),
        m_screen_files(m_options.snapshot_folder, "screen", "png") {}
  bool create(std::string& error);
  void service(const pc::Screens& screens, pc::Keyboard& keyboard);
  void pump_events(const pc::Screens& screens, pc::Keyboard& keyboard);
  void handle_key_down(const pc::Screens& screens, pc::Keyboard& keyboard, const SDL_KeyboardEvent& key);
  void present_if_needed(const pc::Screens& screens, std::uint64_t now_ms);
  bool draw(const pc::Screens& screens, bool cursor_lit);
  void print_screen(const pc::Screens& screens);
  // Keeps the window's size for the next run (not while full screen).
  void remember_size();
  void close_window(pc::Keyboard& keyboard);
  void destroy_window();
  void release();

  WindowOptions m_options;
  bool m_video_started = false;
  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_text_texture = nullptr;      // 640 x 200
  SDL_Texture* m_graphics_texture = nullptr;  // 320 x 200
  WindowFrame m_frame;
  WindowPointing m_pointing;

  std::uint32_t m_calls_since_clock = 0;
  std::uint64_t m_last_service_ms = 0;
  // What the window shows now, to skip presenting the same picture again.
  bool m_needs_redraw = true;
  std::uint64_t m_shown_revision = 0;
  bool m_shown_cursor_lit = false;

  bool m_closed = false;
  bool m_shut_down = false;
  bool m_title_noted = false;  // the title names a saved screen, until the next screen
  files::NumberedFiles m_screen_files;
  std::string m_error;
};

}  // namespace display
