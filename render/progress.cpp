/*
 * Draws a one-line progress bar that overwrites itself, from the number of rows done. update()
 * limits how often draw() runs, and finish() wipes the line so that later messages start on a
 * clean one. When the bar is not shown, both return without output.
 */
#include "render/progress.h"

#include <string>

namespace render {
namespace {

std::string clock_text(double seconds) {
  // Rounds to the nearest second before splitting, so 59.6 becomes 60 and reads "1:00", not
  // "0:60".
  const long total = static_cast<long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::FILE* out, bool shown, long long total_rows, int rows_per_frame)
    : m_out(out), m_shown(shown), m_total(total_rows), m_rows_per_frame(rows_per_frame), m_start(std::chrono::steady_clock::now()), m_last_draw() {}

void ProgressBar::update(long long rows_done) {
  if (!m_shown) return;
  const auto now = std::chrono::steady_clock::now();
  // The last row is exempt from the limit, so the full bar is drawn however soon it follows the
  // previous one.
  if (rows_done < m_total && now - m_last_draw < std::chrono::milliseconds(100)) return;
  m_last_draw = now;
  draw(rows_done);
}

void ProgressBar::draw(long long rows_done) {
  constexpr int kBarWidth = 30;
  const double share = m_total > 0 ? static_cast<double>(rows_done) / static_cast<double>(m_total) : 1.0;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  // Assumes the pace so far holds: a quarter done after 10 seconds gives 10 / 0.25 - 10, or 30
  // seconds left. With no rows done the share would be a zero divisor.
  const std::string left = rows_done > 0 ? clock_text(elapsed / share - elapsed) : "?";
  const int filled = static_cast<int>(share * kBarWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  const bool frames = m_rows_per_frame > 0;
  const long long done = frames ? rows_done / m_rows_per_frame : rows_done;
  const long long total = frames ? m_total / m_rows_per_frame : m_total;
  std::fprintf(m_out, "\r[%s] %lld/%lld %s %3d%%  %s elapsed, %s left\x1b[K", bar.c_str(), done, total,
               frames ? "frames" : "rows", static_cast<int>(share * 100.0), clock_text(elapsed).c_str(), left.c_str());
  std::fflush(m_out);
}

void ProgressBar::finish() {
  if (!m_shown) return;
  std::fprintf(m_out, "\r\x1b[K");
  std::fflush(m_out);
}

}  // namespace render
