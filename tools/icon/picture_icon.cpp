// Build-time tool: makes a square desktop icon from a saved graphics screen by cutting
// out the picture (columns 51 to 200, rows 0 to 149: pc::kPictureArea) and scaling it
// to the icon's size, averaging the screen pixels each icon pixel covers.
//   picture_icon SCREEN.png SIZE ICON.png
#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pc/display_port.h"

namespace {

constexpr int kPictureLeft = pc::kPictureArea.left;
constexpr int kPictureTop = pc::kPictureArea.top;
constexpr int kPictureSide = pc::kPictureArea.size;

struct Rgb8Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row by row from the top
};

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

bool read_rgb8(const std::string& path, Rgb8Image& image) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && !in) return false;
  Context ctx(spng_ctx_new(0), spng_ctx_free);
  spng_ihdr ihdr{};
  std::size_t size = 0;
  if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
      spng_get_ihdr(ctx.get(), &ihdr) != 0 || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size) != 0) {
    return false;
  }
  image.width = static_cast<int>(ihdr.width);
  image.height = static_cast<int>(ihdr.height);
  image.rgb.resize(size);
  return spng_decode_image(ctx.get(), image.rgb.data(), size, SPNG_FMT_RGB8, 0) == 0;
}

// The picture's square scaled to side x side: each icon pixel is the mean of the
// screen area it covers, weighted by how much of each screen pixel falls inside.
Rgb8Image picture_icon(const Rgb8Image& screen, int side) {
  Rgb8Image icon{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 3)};
  const double step = static_cast<double>(kPictureSide) / side;
  auto overlap = [](double a0, double a1, int pixel) {
    const double lo = a0 > pixel ? a0 : pixel;
    const double hi = a1 < pixel + 1 ? a1 : pixel + 1;
    return hi > lo ? hi - lo : 0.0;
  };
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double x0 = x * step, x1 = (x + 1) * step, y0 = y * step, y1 = (y + 1) * step;
      double sum[3] = {0, 0, 0};
      double weight = 0;
      for (int sy = static_cast<int>(y0); sy < y1 && sy < kPictureSide; ++sy) {
        for (int sx = static_cast<int>(x0); sx < x1 && sx < kPictureSide; ++sx) {
          const double w = overlap(x0, x1, sx) * overlap(y0, y1, sy);
          const std::size_t at =
              (static_cast<std::size_t>(kPictureTop + sy) * screen.width + kPictureLeft + sx) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += w * screen.rgb[at + c];
          weight += w;
        }
      }
      for (int c = 0; c < 3; ++c) {
        icon.rgb[(static_cast<std::size_t>(y) * side + x) * 3 + c] =
            static_cast<std::uint8_t>(sum[c] / weight + 0.5);
      }
    }
  }
  return icon;
}

bool encode_rgb8(const Rgb8Image& image, std::vector<std::uint8_t>& png) {
  Context ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) return false;
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.width);
  ihdr.height = static_cast<std::uint32_t>(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  if (spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0 || spng_set_ihdr(ctx.get(), &ihdr) != 0 ||
      spng_encode_image(ctx.get(), image.rgb.data(), image.rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
    return false;
  }
  std::size_t size = 0;
  int error = 0;
  std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx.get(), &size, &error), std::free);
  if (!buffer || error != 0) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
  png.assign(bytes, bytes + size);
  return true;
}

// Written under a temporary name and moved into place, so that an interrupted build
// never leaves half an icon behind.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: picture_icon SCREEN.png SIZE ICON.png\n");
    return 2;
  }
  const int side = std::atoi(argv[2]);
  Rgb8Image screen;
  if (side < 1 || side > 1024) {
    std::fprintf(stderr, "picture_icon: the size must be 1 to 1024\n");
    return 2;
  }
  if (!read_rgb8(argv[1], screen) || screen.width < kPictureLeft + kPictureSide ||
      screen.height < kPictureTop + kPictureSide) {
    std::fprintf(stderr, "picture_icon: %s: not a saved graphics screen\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> png;
  if (!encode_rgb8(picture_icon(screen, side), png) || !write_whole_file(argv[3], png)) {
    std::fprintf(stderr, "picture_icon: %s: cannot write the icon\n", argv[3]);
    return 1;
  }
  return 0;
}
