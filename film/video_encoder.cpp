/*
 * Encodes RGB frames with libavcodec and has libavformat write the packets through callbacks into
 * a stdio file that stays the caller's. open must succeed first, then write_frame runs once a
 * frame, and finish comes last, once. write_frame converts the pixels into one reused frame, and
 * encode passes on whatever packets are ready. A failed write leaves its errno in m_write_errno,
 * which from then on is the reason given for any failure.
 */
#include "film/video_encoder.h"

#include <cerrno>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace film {
namespace {

// How each kind of file is encoded.
struct Encoding {
  const char* muxer;
  const char* encoder;
  // Also steers open: BGR0 there selects the RGB colour tags and a key frame at every frame.
  AVPixelFormat pixels;
  // The encoder's options: the quality settings.
  std::vector<std::pair<const char*, const char*>> options;
};

Encoding encoding_of(Output kind) {
  switch (kind) {
    case Output::webm:
      // VP9 profile 1 (4:4:4) at constant quality: crf 15 with no bit rate cap.
      return {"webm",
              "libvpx-vp9",
              AV_PIX_FMT_YUV444P,
              {{"crf", "15"}, {"b", "0"}, {"deadline", "good"}, {"cpu-used", "2"}, {"row-mt", "1"}}};
    case Output::mkv:
      // Lossless: FFV1 version 3 on the RGB pixels, each slice with its checksum.
      return {"matroska", "ffv1", AV_PIX_FMT_BGR0, {{"level", "3"}, {"slicecrc", "1"}, {"slices", "4"}, {"g", "1"}}};
    case Output::mp4:
    // A folder has no encoding of its own and would get the MP4 one.
    case Output::folder:
      break;
  }
  // H.264 High 4:4:4 Predictive at constant quality (crf 12: the four flat colours
  // show no visible loss).
  return {"mp4", "libx264", AV_PIX_FMT_YUV444P, {{"preset", "fast"}, {"crf", "12"}, {"profile", "high444"}}};
}

}  // namespace

// Works wherever open stopped, since the pointers start null and the frees accept that. The stream
// goes with m_format. The I/O context is ours to free, and its buffer is taken from m_io because
// libavformat may have replaced the one first allocated.
VideoEncoder::~VideoEncoder() {
  sws_freeContext(m_scale);
  av_packet_free(&m_packet);
  av_frame_free(&m_frame);
  avcodec_free_context(&m_codec);
  if (m_format != nullptr) avformat_free_context(m_format);
  if (m_io != nullptr) {
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
}

std::string VideoEncoder::reason(int code) const {
  if (m_write_errno != 0) return std::strerror(m_write_errno);
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// opaque is the encoder itself, registered in open, so the object must stay at its address while
// m_io is in use.
int VideoEncoder::write_to_file(void* opaque, std::uint8_t* bytes, int length) {
  auto* self = static_cast<VideoEncoder*>(opaque);
  if (std::fwrite(bytes, 1, static_cast<std::size_t>(length), self->m_file) != static_cast<std::size_t>(length)) {
    // An errno of 0 would turn into a result of 0 and leave no trace of the failure, hence EIO in
    // its place.
    self->m_write_errno = errno != 0 ? errno : EIO;
    return AVERROR(self->m_write_errno);
  }
  return length;
}

std::int64_t VideoEncoder::seek_in_file(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<VideoEncoder*>(opaque);
  // A question about the size, not a move: the position is put back afterwards.
  if (whence == AVSEEK_SIZE) {
    const off_t here = ::ftello(self->m_file);
    if (::fseeko(self->m_file, 0, SEEK_END) != 0) return AVERROR(errno);
    const off_t size = ::ftello(self->m_file);
    ::fseeko(self->m_file, here, SEEK_SET);
    return size;
  }
  // AVSEEK_FORCE is FFmpeg's own flag, which fseeko does not know, so it is masked out.
  if (::fseeko(self->m_file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
  return ::ftello(self->m_file);
}

bool VideoEncoder::open(std::FILE* file, const VideoSettings& settings, std::string& error) {
  m_file = file;
  m_width = settings.width;
  m_height = settings.height;
  const Encoding encoding = encoding_of(settings.kind);
  // The encoders' reports of their settings and statistics are not for the user.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder_by_name(encoding.encoder);
  if (codec == nullptr) {
    error = std::string("this FFmpeg has no ") + encoding.encoder + " encoder";
    return false;
  }
  int result = avformat_alloc_output_context2(&m_format, nullptr, encoding.muxer, nullptr);
  if (result < 0 || m_format == nullptr) {
    error = "cannot start the " + std::string(encoding.muxer) + " file: " + reason(result);
    return false;
  }
  m_stream = avformat_new_stream(m_format, nullptr);
  m_codec = avcodec_alloc_context3(codec);
  m_frame = av_frame_alloc();
  m_packet = av_packet_alloc();
  if (m_stream == nullptr || m_codec == nullptr || m_frame == nullptr || m_packet == nullptr) {
    error = "not enough memory for the video encoder";
    return false;
  }
  // The rate becomes a fraction, 29.97 giving 2997/100. The time base is its inverse, so one tick
  // is one frame.
  const AVRational rate = av_d2q(settings.fps, 1000000);
  m_codec->width = m_width;
  m_codec->height = m_height;
  m_codec->pix_fmt = encoding.pixels;
  m_codec->framerate = rate;
  m_codec->time_base = av_inv_q(rate);
  m_codec->thread_count = settings.threads;
  // Otherwise a key frame comes at least every two seconds: 60 frames at 30 fps. At 0.2 fps the
  // product rounds to 0, which the max raises to 1.
  m_codec->gop_size =
      encoding.pixels == AV_PIX_FMT_BGR0 ? 1 : std::max(1, static_cast<int>(std::lround(settings.fps * 2)));
  // sRGB pixels; the YUV ones in the BT.601 matrix and limited range that the scaler gives.
  m_codec->color_primaries = AVCOL_PRI_BT709;
  m_codec->color_trc = AVCOL_TRC_IEC61966_2_1;
  m_codec->colorspace = encoding.pixels == AV_PIX_FMT_BGR0 ? AVCOL_SPC_RGB : AVCOL_SPC_SMPTE170M;
  m_codec->color_range = encoding.pixels == AV_PIX_FMT_BGR0 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  // Has to be set before the encoder is opened: such containers keep the codec's headers once, in
  // the file's header, not in the packets.
  if ((m_format->oformat->flags & AVFMT_GLOBALHEADER) != 0) m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  for (const auto& [key, value] : encoding.options) av_dict_set(&options, key, value, 0);
  result = avcodec_open2(m_codec, codec, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
  // and failure alike.
  av_dict_free(&options);
  if (result < 0) {
    error = std::string("cannot start the ") + encoding.encoder + " encoder: " + reason(result);
    return false;
  }
  m_stream->time_base = m_codec->time_base;
  m_stream->avg_frame_rate = rate;
  m_stream->r_frame_rate = rate;
  // Copied only after avcodec_open2, which fills in the codec's headers that the container needs.
  avcodec_parameters_from_context(m_stream->codecpar, m_codec);
  for (const auto& [key, value] : settings.metadata) av_dict_set(&m_format->metadata, key.c_str(), value.c_str(), 0);

  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  // Opened for writing only, so there is no read callback. Seeking is needed because a muxer may
  // go back to fill in sizes and positions.
  m_io = buffer == nullptr ? nullptr
                           : avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &VideoEncoder::write_to_file,
                                                &VideoEncoder::seek_in_file);
  if (m_io == nullptr) {
    av_free(buffer);
    error = "not enough memory for the video file";
    return false;
  }
  m_format->pb = m_io;
  // Tells libavformat that the I/O context is not its own to close.
  m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* format_options = nullptr;
  // MP4 keeps metadata of any name only when asked.
  if (settings.kind == Output::mp4) av_dict_set(&format_options, "movflags", "+use_metadata_tags", 0);
  result = avformat_write_header(m_format, &format_options);
  av_dict_free(&format_options);
  if (result < 0) {
    error = "cannot write the video file's header: " + reason(result);
    return false;
  }

  // Format and size come first: av_frame_get_buffer works out the planes from them.
  m_frame->format = encoding.pixels;
  m_frame->width = m_width;
  m_frame->height = m_height;
  // Both sizes are equal, so only the pixel format is converted.
  m_scale = sws_getContext(m_width, m_height, AV_PIX_FMT_RGB24, m_width, m_height, encoding.pixels,
                           SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  if (av_frame_get_buffer(m_frame, 0) < 0 || m_scale == nullptr) {
    error = "not enough memory for the video frames";
    return false;
  }
  return true;
}

bool VideoEncoder::write_frame(const std::uint8_t* rgb, std::string& error) {
  // The encoder may still hold the last frame's pixels. In that case this gives m_frame a new
  // buffer, so that the conversion does not overwrite them.
  const int result = av_frame_make_writable(m_frame);
  if (result < 0) {
    error = "cannot encode a frame: " + reason(result);
    return false;
  }
  const std::uint8_t* const planes[1] = {rgb};
  // Rows are packed without padding: 640 pixels make a stride of 1920 bytes.
  const int strides[1] = {m_width * 3};
  sws_scale(m_scale, planes, strides, 0, m_height, m_frame->data, m_frame->linesize);
  // Counted in ticks of the time base: at 30 fps, frame 30 is shown at one second.
  m_frame->pts = m_next_pts++;
  return encode(m_frame, error);
}

// Sends one frame, or null to start draining, then takes packets until the encoder wants more
// input or is empty. A frame may yield no packet or several, and emptying the encoder each time
// leaves it room for the next frame.
bool VideoEncoder::encode(const AVFrame* frame, std::string& error) {
  int result = avcodec_send_frame(m_codec, frame);
  if (result < 0) {
    error = "cannot encode a frame: " + reason(result);
    return false;
  }
  for (;;) {
    result = avcodec_receive_packet(m_codec, m_packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      error = "cannot encode a frame: " + reason(result);
      return false;
    }
    // Writing the header may have changed the stream's time base, so the packet's times are
    // converted from the encoder's.
    av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
    m_packet->stream_index = m_stream->index;
    // Takes over the packet's data and leaves m_packet blank for the next round.
    result = av_interleaved_write_frame(m_format, m_packet);
    if (result < 0) {
      error = reason(result);
      return false;
    }
  }
}

bool VideoEncoder::finish(std::string& error) {
  // Frames held back for reordering or look-ahead come out here, and must be written before the
  // trailer. The encoder takes no frames after this.
  if (!encode(nullptr, error)) return false;
  int result = av_write_trailer(m_format);
  if (result >= 0) {
    // The last bytes may still be in the I/O buffer, and avio_flush returns nothing, so a failure
    // shows only in the context's error field. The stdio buffer of m_file is not flushed here.
    avio_flush(m_io);
    result = m_io->error;
  }
  if (result < 0 || m_write_errno != 0) {
    error = reason(result);
    return false;
  }
  return true;
}

}  // namespace film
