/*
 * Packs one-byte palette indices into PNG rows of 1, 2, 4 or 8 bits a pixel, then hands them with
 * the palette and texts to libspng. Header, palette and texts are set on the context before the
 * one call that encodes everything. A failure to start, encode or fetch the result returns an
 * empty vector with `error` set, and the context is freed on every return.
 */
#include "files/png.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace files {
namespace {

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

}  // namespace

std::vector<std::uint8_t> encode_png(const IndexedImage& image, const std::vector<PngText>& texts, std::string& error) {
  const std::size_t colours = image.palette_rgb.size();
  const int depth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
  const int per_byte = 8 / depth;
  // Rounds up so that each row starts on a fresh byte: 10 pixels at depth 1 take (10 + 7) / 8 = 2
  // bytes.
  const std::size_t stride = static_cast<std::size_t>((image.width + per_byte - 1) / per_byte);
  std::vector<std::uint8_t> packed(stride * static_cast<std::size_t>(image.height), 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t index = image.indices[static_cast<std::size_t>(y * image.width + x)];
      // The leftmost pixel takes the highest bits: at depth 2, x = 1 gives 8 - 2 * 2 = 4, so bits
      // 5 and 4. An index must fit the depth, or its extra bits spill into the pixel before.
      const int shift = 8 - depth * (x % per_byte + 1);
      packed[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / per_byte)] |=
          static_cast<std::uint8_t>(index << shift);
    }
  }

  Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    error = "cannot start the PNG encoder";
    return {};
  }
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.width);
  ihdr.height = static_cast<std::uint32_t>(image.height);
  ihdr.bit_depth = static_cast<std::uint8_t>(depth);
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_set_ihdr(ctx.get(), &ihdr);
  spng_plte plte{};
  plte.n_entries = static_cast<std::uint32_t>(colours);
  for (std::size_t i = 0; i < colours; ++i) {
    plte.entries[i].red = static_cast<std::uint8_t>(image.palette_rgb[i] >> 16);
    plte.entries[i].green = static_cast<std::uint8_t>(image.palette_rgb[i] >> 8);
    plte.entries[i].blue = static_cast<std::uint8_t>(image.palette_rgb[i]);
  }
  spng_set_plte(ctx.get(), &plte);
  std::vector<spng_text> chunks(texts.size());
  std::vector<std::string> values;
  // The chunks point into these strings, which must stay put until encoding ends; without the
  // reserve, growth could move them.
  values.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::snprintf(chunks[i].keyword, sizeof chunks[i].keyword, "%s", texts[i].keyword.c_str());
    chunks[i].type = SPNG_TEXT;
    values.push_back(texts[i].text);
    chunks[i].length = values.back().size();
    chunks[i].text = values.back().data();
  }
  if (!chunks.empty()) spng_set_text(ctx.get(), chunks.data(), static_cast<std::uint32_t>(chunks.size()));

  int result = spng_encode_image(ctx.get(), packed.data(), packed.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (result != 0) {
    error = std::string("cannot encode the PNG: ") + spng_strerror(result);
    return {};
  }
  std::size_t length = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &length, &result);
  if (buffer == nullptr) {
    error = std::string("cannot encode the PNG: ") + spng_strerror(result);
    return {};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
  // Once fetched, the buffer belongs to the caller and came from malloc.
  std::free(buffer);
  return bytes;
}

}  // namespace files
