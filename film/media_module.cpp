// The film module's entry point: what the programs call after they have loaded
// biomorph-film.so.
#include "film/media_module.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include "film/video_encoder.h"

#ifndef BIOMORPH_VERSION
#define BIOMORPH_VERSION "unknown"
#endif

namespace film {
namespace {

std::unique_ptr<VideoWriter> open_video(std::FILE* file, const VideoSettings& settings, std::string& error) {
  auto encoder = std::make_unique<VideoEncoder>();
  if (!encoder->open(file, settings, error)) return nullptr;
  return encoder;
}

std::string file_sha256(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  const std::unique_ptr<AVSHA, decltype(&av_free)> sha(av_sha_alloc(), &av_free);
  if (!sha || av_sha_init(sha.get(), 256) != 0) {
    std::fclose(file);
    return {};
  }
  std::vector<std::uint8_t> buffer(1 << 16);
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    av_sha_update(sha.get(), buffer.data(), got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return {};
  std::uint8_t digest[32];
  av_sha_final(sha.get(), digest);
  std::string hex;
  for (const std::uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}
}  // namespace
}  // namespace film

extern "C" __attribute__((visibility("default"))) const film::MediaModule* biomorph_film_module() {
  static const film::MediaModule module{film::kMediaModuleInterface, BIOMORPH_VERSION, film::open_video,
                                        film::file_sha256};
  return &module;
}
