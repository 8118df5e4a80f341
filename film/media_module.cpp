// The video writer's entry point: what the programs call after they have loaded
// biomorph-video.so.
#include "film/media_module.h"

#include <memory>

#include "film/video_encoder.h"
#include "version/version.h"

namespace film {
namespace {

std::unique_ptr<VideoWriter> open_video(std::FILE* file, const VideoSettings& settings, std::string& error) {
  auto encoder = std::make_unique<VideoEncoder>();
  if (!encoder->open(file, settings, error)) return nullptr;
  return encoder;
}

}  // namespace
}  // namespace film

extern "C" __attribute__((visibility("default"))) const film::MediaModule* biomorph_video_module() {
  static const film::MediaModule module{film::kMediaModuleInterface, kBiomorphVersion, film::open_video};
  return &module;
}
