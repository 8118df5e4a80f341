/*
 * Makes a film into one video file. compute_frames hands rows to ProgressSink, which counts them
 * and passes them to VideoSink, which gathers a whole RGB frame for the module's encoder; all of
 * this runs on the calling thread while workers compute. The output file is committed only after
 * the encoder has finished and no stop has been asked for. The status is 2 when the output file
 * cannot be opened and 1 for the other failures reported here.
 */
#include "film/video_film.h"

#include <cstdio>
#include <vector>

#include "files/output_file.h"
#include "files/quoted.h"
#include "film/frame_stream.h"
#include "film/media_module.h"
#include "film/progress_sink.h"
#include "pc/graphics_screen.h"
#include "render/png_stream.h"
#include "render/row_pipeline.h"

namespace film {
namespace {

using files::quoted;

// Gathers each frame's rows as RGB pixels and hands the whole frame to the encoder.
class VideoSink : public FrameSink {
 public:
  // Holds one frame, reused for all of them. The encoder is kept by reference and must outlive the
  // sink.
  VideoSink(VideoWriter& encoder, int width, int height, render::PixelFormat format)
      : m_encoder(encoder),
        m_width(width),
        m_format(format),
        m_rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {}

  bool begin_frame(long, std::string&) override {
    m_row = 0;
    return true;
  }
  bool write_row(const std::uint8_t* row, std::string&) override {
    // The row's place follows from the count since begin_frame, so rows must come from the top,
    // and no more than the height given to the constructor.
    std::uint8_t* out = &m_rgb[static_cast<std::size_t>(m_row++) * static_cast<std::size_t>(m_width) * 3];
    if (m_format == render::PixelFormat::rgb) {
      std::copy(row, row + static_cast<std::size_t>(m_width) * 3, out);
      return true;
    }
    for (int x = 0; x < m_width; ++x, out += 3) {
      // Four pixels share a byte, the leftmost in the top two bits: x = 5 reads row[1] shifted
      // right by 4. The palette entry holds red, green and blue from the high byte down.
      const std::uint32_t rgb = pc::kPaletteRgb[(row[x / 4] >> (6 - 2 * (x % 4))) & 3];
      out[0] = static_cast<std::uint8_t>(rgb >> 16);
      out[1] = static_cast<std::uint8_t>(rgb >> 8);
      out[2] = static_cast<std::uint8_t>(rgb);
    }
    return true;
  }
  bool end_frame(long, std::string& error) override { return m_encoder.write_frame(m_rgb.data(), error); }

 private:
  VideoWriter& m_encoder;
  const int m_width;
  const render::PixelFormat m_format;
  std::vector<std::uint8_t> m_rgb;
  int m_row = 0;
};

// The parameters of the film, as the frames' text chunks give them.
std::vector<std::pair<std::string, std::string>> film_metadata(const Request& film, const render::Plotter& plotter) {
  std::vector<std::pair<std::string, std::string>> metadata;
  // Frame 1 of the whole film, even when film.first is later, so the shared parameters do not
  // depend on the range made.
  const render::Request first = frame_request(film, 1);
  for (const files::PngText& text : render::text_chunks(first, plotter)) {
    // The view changes from frame to frame: From and To give the path instead.
    if (text.keyword == "Origin" || text.keyword == "Side") continue;
    // FFmpeg's muxers know the lowercase name as the container's own title field.
    metadata.emplace_back(text.keyword == "Title" ? "title" : text.keyword, text.text);
  }
  metadata.emplace_back("From", triple_text(film.from));
  metadata.emplace_back("To", triple_text(film.to));
  metadata.emplace_back(
      "Frames", std::to_string(film.first) + "-" + std::to_string(film.last) + " of " + std::to_string(film.frames));
  metadata.emplace_back("comment", film_command(film, plotter));
  return metadata;
}

}  // namespace

int make_video_film(const Request& film, Output kind, const render::Plotter& plotter, render::StopSignals& signals) {
  const char* program = plotter.program;
  const auto fail = [&](int status, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return status;
  };
  std::string error;
  // Loaded before the output file is opened, so that a missing module leaves the output path
  // alone.
  const MediaModule* media = media_module(error);
  if (media == nullptr) return fail(1, error);
  files::OutputFile file;
  if (!file.open(film.out, film.picture.force, error)) return fail(2, error);

  VideoSettings settings;
  settings.kind = kind;
  settings.width = film.picture.width;
  settings.height = film.picture.height;
  settings.fps = film.fps;
  settings.threads = render::thread_count(film.picture);
  settings.metadata = film_metadata(film, plotter);
  // Declared after file and so destroyed before it: the stream outlives the encoder that writes to
  // it.
  const std::unique_ptr<VideoWriter> encoder = media->open_video(file.stream(), settings, error);
  if (!encoder) return fail(1, "cannot write " + quoted(film.out) + ": " + error);

  VideoSink sink(*encoder, film.picture.width, film.picture.height, render::pixel_format(film.picture));
  // Both ends are included: frames 11 to 20 make 10. The stream's index 0 is then film.first.
  const long count = film.last - film.first + 1;
  ProgressSink progress(sink, film.picture.quiet, count, film.picture.height);
  const auto frames = [&](long index) { return frame_request(film, film.first + index); };
  const bool complete = compute_frames(count, frames, plotter, render::thread_count(film.picture), progress,
                                       render::StopSignals::flag(), error);
  progress.finish();
  // After a stop or a failure the encoder is not finished, which also keeps the error that
  // compute_frames gave.
  const bool finished = complete && encoder->finish(error);
  // A stop that comes while the file's end is written still leaves no file.
  if (render::StopSignals::flag().load()) {
    // compute_frames returns false for a stop too, so this is settled before finished is looked
    // at; otherwise a stop would be reported as a failed write.
    file.discard();
    signals.end_by_signal();
  }
  if (!finished) return fail(1, "cannot write " + quoted(film.out) + ": " + error);
  if (!file.commit(error)) return fail(1, error);
  // In place: a signal that comes now cannot make the film a failure.
  signals.keep();
  return 0;
}

}  // namespace film
