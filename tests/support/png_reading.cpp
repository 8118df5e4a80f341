/*
 * Reads PNG files through libspng, either as packed RGB pixels or as their text entries. Both
 * readers load the whole file, give the bytes to a decoding context and decode the image; a step
 * that fails ends the reading with no picture or an empty list.
 */
#include "png_reading.h"

#include <spng.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace testing_support {
namespace {

// Frees the context on every early return.
struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<RgbImage> read_png(const std::string& path) {
  // Declared before the context, so destroyed after it: libspng reads from this buffer without
  // copying it.
  const std::vector<std::uint8_t> bytes = read_whole_file(path);
  if (bytes.empty()) return std::nullopt;
  Context ctx(spng_ctx_new(0));
  if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  std::size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size) != 0) return std::nullopt;
  std::vector<std::uint8_t> rgb(size);
  // Palette and true-colour files both come out as three bytes per pixel, so they can be compared.
  if (spng_decode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0) != 0) return std::nullopt;
  RgbImage image;
  image.width = static_cast<int>(ihdr.width);
  image.height = static_cast<int>(ihdr.height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // The bytes 12, 34, 56 (hexadecimal) become 0x123456.
    image.pixels[i] = (static_cast<std::uint32_t>(rgb[3 * i]) << 16) | (static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8) |
                      rgb[3 * i + 2];
  }
  return image;
}

std::vector<files::PngText> read_png_texts(const std::string& path) {
  const std::vector<std::uint8_t> bytes = read_whole_file(path);
  std::vector<files::PngText> texts;
  Context ctx(spng_ctx_new(0));
  if (bytes.empty() || !ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return texts;
  // Text chunks may follow the image data, so the image is decoded first.
  std::size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size) != 0) return texts;
  std::vector<std::uint8_t> rgb(size);
  if (spng_decode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0) != 0) return texts;
  std::uint32_t count = 0;
  // Asked without a buffer, the call gives only the number of entries; the second call fills them
  // in.
  if (spng_get_text(ctx.get(), nullptr, &count) != 0 || count == 0) return texts;
  std::vector<spng_text> chunks(count);
  if (spng_get_text(ctx.get(), chunks.data(), &count) != 0) return texts;
  // The entries point into memory of the context, so they are copied before it is freed.
  for (const spng_text& chunk : chunks) texts.push_back({chunk.keyword, std::string(chunk.text, chunk.length)});
  return texts;
}

}  // namespace testing_support
