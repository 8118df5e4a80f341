// The progress bar of a render on standard error: rows done (or frames done, for a
// film), per cent, time elapsed and time left, redrawn in place a few times a second.
// Shown only when standard error is a terminal.
#pragma once

#include <chrono>
#include <cstdio>

namespace render {

class ProgressBar {
 public:
  // With `rows_per_frame` above 0 the bar counts frames of that many rows.
  ProgressBar(std::FILE* out, bool shown, long long total_rows, int rows_per_frame = 0);
  void update(long long rows_done);
  // Clears the bar's line.
  void finish();

 private:
  void draw(long long rows_done);

  std::FILE* m_out;
  bool m_shown;
  long long m_total;
  int m_rows_per_frame;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_last_draw;
};

}  // namespace render
