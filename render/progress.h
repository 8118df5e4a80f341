// The progress bar of a render on standard error: rows done, per cent, time elapsed
// and time left, redrawn in place a few times a second. Shown only when standard
// error is a terminal.
#pragma once

#include <chrono>
#include <cstdio>

namespace render {

class ProgressBar {
 public:
  ProgressBar(std::FILE* out, bool shown, int total_rows);
  void update(int rows_done);
  // Clears the bar's line.
  void finish();

 private:
  void draw(int rows_done);

  std::FILE* m_out;
  bool m_shown;
  int m_total;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_last_draw;
};

}  // namespace render
