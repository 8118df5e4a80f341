// The video encoder of films, which needs FFmpeg's libraries, as a module loaded when
// a film is made into a video file, so that no other run of the programs maps those
// libraries. Both sides are built from these same sources; a module of another build
// is refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "film/output_kind.h"

namespace film {

// Changes whenever the entry point or a type it passes changes.
inline constexpr int kMediaModuleInterface = 1;

// The file the module is built as and installed under.
inline constexpr char kMediaModuleFile[] = "biomorph-video.so";

struct VideoSettings {
  Output kind = Output::mp4;
  int width = 0;
  int height = 0;
  double fps = kDefaultFps;
  int threads = 0;  // the encoder's threads; 0: its own choice
  std::vector<std::pair<std::string, std::string>> metadata;
};

// A video file being written into an open file.
class VideoWriter {
 public:
  virtual ~VideoWriter() = default;
  // The next frame: width x height pixels of 3 bytes (R, G, B), rows from the top.
  virtual bool write_frame(const std::uint8_t* rgb, std::string& error) = 0;
  // Drains the encoder and writes the file's end; the file is then complete.
  virtual bool finish(std::string& error) = 0;
};

struct MediaModule {
  int interface;        // kMediaModuleInterface of the module's build
  const char* version;  // the project's version of the module's build
  // Writes the header of a video into `file` (which must allow seeking back); null
  // with `error` set when it cannot.
  std::unique_ptr<VideoWriter> (*open_video)(std::FILE* file, const VideoSettings& settings, std::string& error);
};

// Loads the module once per process; null with `problem` set (for the user) when it
// is not there or not of this build.
const MediaModule* media_module(std::string& problem);

}  // namespace film

// The module's exported entry point, looked up by this name.
extern "C" const film::MediaModule* biomorph_video_module();
inline constexpr char kMediaModuleEntry[] = "biomorph_video_module";
