// The web page's display: shows the PC's screen on the page's canvas and takes the keys
// typed in the page. The program's code runs as it is, blocking on keys: the display
// hands control back to the browser (through Asyncify) when the program waits for a
// key, and every few milliseconds while it draws or replays a link's keys, so that the
// page paints the frames at its own pace and keys arrive during drawing. At a pace
// (the native --pace model), it hands the browser its turn until each pixel is due.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/paced_display.h"
#include "display/display.h"
#include "web/key_feeder.h"

namespace web {

class WebDisplay : public display::Display {
 public:
  explicit WebDisplay(keys::KeyScript replay) : m_keys(std::move(replay)) {}

  bool can_show_graphics() const override { return true; }
  void poll_keys(const pc::Screens& screens, pc::Keyboard& keyboard) override;
  void pixel_plotted(const pc::Screens& screens, pc::Keyboard& keyboard) override;
  void wait_for_key(const pc::Screens& screens, pc::Keyboard& keyboard) override;
  void mode_changed(const pc::Screens& screens) override;
  void shut_down(const pc::Screens& screens) override { present(screens); }

  // Called by the page, while the program is suspended.
  void type(const pc::Key& key) { m_keys.type(key); }
  const KeyFeeder& keys() const { return m_keys; }
  // Drawing as fast as it goes (nothing) or at a pace, from the next pixel on.
  void set_pace(const std::optional<app::Pace>& pace);
  // A picture starts: the PC's pace is costed from its pass.
  void picture_starts(const plot::PictureInfo& info);
  // `hook` is called each time the program begins to wait for a key, before any is given.
  void on_program_waits(std::function<void()> hook) { m_program_waits = std::move(hook); }

 private:
  // Every so many calls the clock is read; after a slice of work the browser gets a turn.
  void maybe_yield(const pc::Screens& screens);
  void yield(const pc::Screens& screens);
  // At a pace: the browser has its turns until the pixel is due, or a key is typed.
  void keep_pace(const pc::Screens& screens);
  // Hands the screen as it stands to the page, unless nothing changed since.
  void present(const pc::Screens& screens);

  KeyFeeder m_keys;
  std::uint32_t m_calls = 0;
  double m_slice_start = 0;
  double m_last_paint_turn = 0;
  std::uint64_t m_shown_revision = ~std::uint64_t{0};
  std::vector<std::uint8_t> m_rgba;
  std::vector<std::uint8_t> m_rgba_cursor;
  std::string m_text;
  std::optional<app::PaceModel> m_pace;
  std::optional<plot::PictureInfo> m_picture;  // the last picture that started
  double m_stretch_start = 0;  // when the paced stretch being drawn started
  std::function<void()> m_program_waits;
};

}  // namespace web
