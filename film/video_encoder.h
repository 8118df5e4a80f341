// A video file written through FFmpeg's libraries, frame by frame, into an open file:
// H.264 in MP4, VP9 in WebM, or FFV1 in Matroska. The PC's four colours stay crisp:
// H.264 and VP9 get every pixel's own colour (4:4:4, no chroma subsampling, at a
// high constant quality), FFV1 keeps the RGB pixels losslessly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "film/media_module.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct AVIOContext;
struct SwsContext;

namespace film {

class VideoEncoder : public VideoWriter {
 public:
  VideoEncoder() = default;
  ~VideoEncoder() override;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Writes the file's header into `file` (which must allow seeking back).
  bool open(std::FILE* file, const VideoSettings& settings, std::string& error);
  // The next frame: width x height pixels of 3 bytes (R, G, B), rows from the top.
  bool write_frame(const std::uint8_t* rgb, std::string& error) override;
  // Drains the encoder and writes the file's end; the file is then complete.
  bool finish(std::string& error) override;

 private:
  bool encode(const AVFrame* frame, std::string& error);
  std::string reason(int code) const;
  static int write_to_file(void* opaque, std::uint8_t* bytes, int length);
  static std::int64_t seek_in_file(void* opaque, std::int64_t offset, int whence);

  std::FILE* m_file = nullptr;
  int m_write_errno = 0;
  int m_width = 0;
  int m_height = 0;
  AVFormatContext* m_format = nullptr;
  AVIOContext* m_io = nullptr;
  AVCodecContext* m_codec = nullptr;
  AVStream* m_stream = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  SwsContext* m_scale = nullptr;
  std::int64_t m_next_pts = 0;
};

}  // namespace film
