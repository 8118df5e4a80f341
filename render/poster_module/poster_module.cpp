// The poster module: libvips reads the joined picture as a PNG stream, a strip at a
// time, and writes it as a BigTIFF with a pyramid or as a Deep Zoom tile pyramid.
#include "render/poster_module.h"

#include <vips/vips.h>

#include <cstdio>
#include <cstring>

#include "version/version.h"

namespace {

bool failed(char* reason, std::size_t reason_size) {
  std::snprintf(reason, reason_size, "%s", vips_error_buffer());
  vips_error_clear();
  return false;
}

bool save(int png, render::PosterFormat format, const char* name, char* reason, std::size_t reason_size) {
  static const bool started = VIPS_INIT("biomorph") == 0;
  if (!started) return failed(reason, reason_size);
  VipsSource* source = vips_source_new_from_descriptor(png);
  if (source == nullptr) return failed(reason, reason_size);
  VipsImage* image = vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  g_object_unref(source);
  if (image == nullptr) return failed(reason, reason_size);
  int result = -1;
  if (format == render::PosterFormat::bigtiff) {
    result = vips_tiffsave(image, name, "bigtiff", TRUE, "tile", TRUE, "tile_width", 256, "tile_height", 256,
                           "pyramid", TRUE, "compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE, nullptr);
  } else {
    result = vips_dzsave(image, name, "layout", VIPS_FOREIGN_DZ_LAYOUT_DZ, "suffix", ".png", nullptr);
  }
  g_object_unref(image);
  return result == 0 || failed(reason, reason_size);
}

const render::PosterModule kModule{render::kPosterModuleInterface, kBiomorphVersion, save};

}  // namespace

extern "C" __attribute__((visibility("default"))) const render::PosterModule* biomorph_posters_module() {
  return &kModule;
}
