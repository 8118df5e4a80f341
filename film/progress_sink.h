// The film's progress bar (as --render's, over frames and time left), fed by the
// frames passing on their way to the output.
#pragma once

#include <unistd.h>

#include <cstdio>

#include "film/frame_stream.h"
#include "render/progress.h"

namespace film {

class ProgressSink : public FrameSink {
 public:
  ProgressSink(FrameSink& output, bool quiet, long frames, int height)
      : m_output(output),
        m_bar(stderr, !quiet && ::isatty(STDERR_FILENO) == 1, static_cast<long long>(frames) * height, height) {}
  bool begin_frame(long index, std::string& error) override { return m_output.begin_frame(index, error); }
  bool write_row(const std::uint8_t* row, std::string& error) override {
    m_bar.update(++m_rows);
    return m_output.write_row(row, error);
  }
  bool end_frame(long index, std::string& error) override { return m_output.end_frame(index, error); }
  void finish() { m_bar.finish(); }

 private:
  FrameSink& m_output;
  render::ProgressBar m_bar;
  long long m_rows = 0;
};

}  // namespace film
