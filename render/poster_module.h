// Posters too large to open whole, written through libvips as a module loaded at run
// time (biomorph-posters.so), so that only a join into such a file maps libvips and
// the many libraries it brings: a BigTIFF with a pyramid of smaller copies inside, or
// a Deep Zoom tile pyramid that a browser viewer opens at any size.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace render {

enum class PosterFormat : int {
  bigtiff = 1,    // FILE.tif or FILE.tiff: tiled, deflated, with a pyramid
  deep_zoom = 2,  // FILE.dzi with the tiles in FILE_files/
};

// The format that the name `path` asks for, or nothing for a PNG file.
std::optional<PosterFormat> poster_format(const std::string& path);

// Changes whenever the entry point or a type it passes changes.
inline constexpr int kPosterModuleInterface = 1;
inline constexpr char kPosterModuleFile[] = "biomorph-posters.so";
inline constexpr char kPosterModuleEntry[] = "biomorph_posters_module";

struct PosterModule {
  int interface;        // kPosterModuleInterface of the module's build
  const char* version;  // the project's version of the module's build
  // Reads a PNG stream from `png` to its end and writes it as `format`: the BigTIFF
  // file `name`, or the Deep Zoom pyramid `name` (name.dzi and name_files/). False
  // with the reason in `reason`.
  bool (*save)(int png, PosterFormat format, const char* name, char* reason, std::size_t reason_size);
};

struct LoadedPosterModule {
  const PosterModule* module = nullptr;  // null when there is none or it cannot load
  std::string problem;                   // why `module` is null, for the user
};

// Loads the module once per process.
const LoadedPosterModule& load_poster_module();

}  // namespace render

// The module's exported entry point.
extern "C" const render::PosterModule* biomorph_posters_module();
