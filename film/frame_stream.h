// The rows of the frames of a film computed as one stream: the workers take the next
// rows of whatever frame comes next, so no core waits at the end of a frame, and the
// calling thread gets every frame's rows in order to encode them while the workers
// go on. At most a band of rows is held at a time, whatever the number of frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "render/render.h"

namespace film {

// Receives the frames in order, each as begin_frame, its rows from the top, end_frame.
// A false return stops the stream with `error` set.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool begin_frame(long index, std::string& error) = 0;
  virtual bool write_row(const std::uint8_t* row, std::string& error) = 0;
  virtual bool end_frame(long index, std::string& error) = 0;
};

// The picture of frame `index` of the stream (0 to count - 1); all of one size,
// supersampling and arithmetic.
using FrameRequests = std::function<render::Request(long index)>;

// Computes `count` frames on `threads` workers (at least 1) and gives them to `sink`
// on the calling thread. Between rows `stop` is looked at; once it is set the workers
// finish and false is returned. False with `error` set when a worker or the sink failed.
bool compute_frames(long count, const FrameRequests& frames, const render::Plotter& plotter, int threads,
                    FrameSink& sink, const std::atomic<bool>& stop, std::string& error);

}  // namespace film
