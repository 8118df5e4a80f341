/*
 * Draws a fixed list of small pictures through compute_rows and feeds their packed rows, each
 * picture led by a text label, into one SHA-256 hash. The nesting of method, arithmetic and view
 * sets the order of the input, so reordering the loops or editing kViews changes the result for
 * the same pixels.
 */
#include "render/fingerprint.h"

#include <nettle/sha2.h>

#include <atomic>
#include <cstdio>

#include "render/on_demand_library.h"
#include "render/png_stream.h"
#include "render/row_pipeline.h"

namespace render {
namespace {

// Every formula or method is drawn over the square that shows its figure whole and
// over a small one on an edge of it, where rounding decides the most pixels; once
// more supersampled, for the averaging of the colours.
struct View {
  double origin_x, origin_y, side;
  int size;
  int supersample;
};
constexpr View kViews[] = {
    {-2.0, -2.0, 4.0, 96, 1},
    {-0.53125, 0.71875, 0.0625, 64, 1},
    {-1.75, -1.25, 2.5, 32, 3},
};

}  // namespace

std::string fingerprint(const Plotter& plotter, std::string& error) {
  // Both libraries are asked for problems before the first hash call, so a missing one ends here
  // with its own message and an empty result.
  for (OnDemandLibrary* library : {&nettle_library(), &sleef_library()}) {
    if (!library->problem().empty()) {
      error = library->problem();
      return {};
    }
  }
  sha256_ctx hash;
  sha256_init(&hash);
  const std::atomic<bool> never{false};
  for (int method = 1; method <= plotter.methods; ++method) {
    for (const bool exact : {false, true}) {
      for (const View& view : kViews) {
        Request request;
        request.method = method;
        request.exact = exact;
        request.origin_x = view.origin_x;
        request.origin_y = view.origin_y;
        request.side = view.side;
        request.width = request.height = view.size;
        request.supersample = view.supersample;
        request.threads = 1;
        char label[96];
        const int length = std::snprintf(label, sizeof label, "%s %d %s %g %g %g %d %d\n", plotter.program, method,
                                         exact ? "exact" : "fast", view.origin_x, view.origin_y, view.side, view.size,
                                         view.supersample);
        // The label puts the program, method, arithmetic and view into the hash too, so equal
        // pixels under another method still count as different input.
        sha256_update(&hash, static_cast<std::size_t>(length), reinterpret_cast<const std::uint8_t*>(label));
        const std::size_t row_bytes = PngStream::row_bytes(request.width, pixel_format(request));
        // The row number is ignored: the hash takes rows as they arrive, so they must come in the
        // same order each time.
        const auto add_row = [&](int, const std::uint8_t* bytes) {
          sha256_update(&hash, row_bytes, bytes);
          return true;
        };
        if (!compute_rows(request, plotter, 1, add_row, never, error)) return {};
      }
    }
  }
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&hash, sizeof digest, digest);
  return hex_text(digest, sizeof digest);
}

std::string hex_text(const std::uint8_t* bytes, std::size_t count) {
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    // Two digits and the closing zero; a byte of 10 gives "0a", its leading zero kept.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace render
