// The PNG encoder alone, on the rows of two real pictures (formula 1 in the four
// colours at 4096 x 4096, and formula 2 supersampled 3 x 3 in RGB at 1536 x 1536): one
// thread compressing every unit of rows as --render hands them out, for zlib's levels
// and strategies and the RGB row filters, against libspng's one-thread encoder of
// before (a whole picture, its own filter choice) and libdeflate (faster, but it only
// makes whole streams, which cannot be joined into the one stream of a file). The
// counters give Mpixel/s a thread and the size against libspng's file.
// Run: build/bench/png_encoder_benchmark
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <spng.h>
#include <zlib.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "biomorph/render_rules.h"
#include "render/png_stream.h"
#include "render/row_pipeline.h"

namespace {

struct Picture {
  render::Request request;
  render::PixelFormat format;
  std::size_t row_bytes;
  std::vector<std::uint8_t> rows;
  std::vector<render::RowUnit> units;
  std::size_t libspng_bytes = 0;
};

Picture make_picture(bool rgb) {
  Picture picture;
  render::Request& request = picture.request;
  request.method = rgb ? 2 : 1;
  request.origin_x = rgb ? -1.3 : -2.0;
  request.origin_y = rgb ? -0.7 : -2.0;
  request.side = rgb ? 2.9 : 4.0;
  request.width = request.height = rgb ? 1536 : 4096;
  request.supersample = rgb ? 3 : 1;
  picture.format = render::pixel_format(request);
  picture.row_bytes = render::PngStream::row_bytes(request.width, picture.format);
  picture.rows.reserve(picture.row_bytes * static_cast<std::size_t>(request.height));
  const std::atomic<bool> stop{false};
  std::string error;
  render::compute_rows(
      request, biomorph::render_rules(), 0,
      [&](int, const std::uint8_t* row) {
        picture.rows.insert(picture.rows.end(), row, row + picture.row_bytes);
        return true;
      },
      stop, error);
  picture.units = render::units_of_rows(request.height, static_cast<long>(request.width) * request.supersample *
                                                            request.supersample);
  return picture;
}

Picture& picture(bool rgb) {
  static Picture pictures[2] = {make_picture(false), make_picture(true)};
  return pictures[rgb ? 1 : 0];
}

void report(benchmark::State& state, const Picture& p, std::size_t bytes) {
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(p.request.width) * p.request.height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["size"] = p.libspng_bytes > 0 ? static_cast<double>(bytes) / static_cast<double>(p.libspng_bytes) : 0;
  state.counters["KB"] = static_cast<double>(bytes) / 1024.0;
}

// libspng's encoder of before: the whole picture on one thread, into memory.
void BM_LibspngOneThread(benchmark::State& state) {
  Picture& p = picture(state.range(0) != 0);
  std::size_t bytes = 0;
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(p.request.width);
    ihdr.height = static_cast<std::uint32_t>(p.request.height);
    ihdr.bit_depth = p.format == render::PixelFormat::rgb ? 8 : 2;
    ihdr.color_type = p.format == render::PixelFormat::rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_INDEXED;
    spng_set_ihdr(ctx, &ihdr);
    if (p.format == render::PixelFormat::four_colours) {
      spng_plte plte{};
      plte.n_entries = 4;
      spng_set_plte(ctx, &plte);
    }
    spng_encode_image(ctx, p.rows.data(), p.rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    int error = 0;
    void* png = spng_get_png_buffer(ctx, &bytes, &error);
    std::free(png);
    spng_ctx_free(ctx);
  }
  p.libspng_bytes = bytes;
  report(state, p, bytes);
}

// The units compressed one after the other on one thread, as each worker does.
void BM_UnitCompressor(benchmark::State& state) {
  Picture& p = picture(state.range(0) != 0);
  render::DeflateSettings settings{};
  settings.level = static_cast<int>(state.range(1));
  settings.strategy = static_cast<int>(state.range(2));
  settings.rgb_filter = static_cast<render::RowFilter>(state.range(3));
  render::UnitCompressor compressor(p.format, p.row_bytes, settings);
  render::CompressedUnit unit;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const render::RowUnit& u : p.units) {
      compressor.compress(&p.rows[p.row_bytes * static_cast<std::size_t>(u.first_row)], u.count, u.last, unit);
      bytes += unit.deflated.size();
    }
  }
  report(state, p, bytes);
}

// libdeflate on the same units, each a whole stream of its own.
void BM_LibdeflateUnits(benchmark::State& state) {
  Picture& p = picture(state.range(0) != 0);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(static_cast<int>(state.range(1)));
  std::vector<std::uint8_t> filtered;
  std::vector<std::uint8_t> out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const render::RowUnit& u : p.units) {
      filtered.clear();
      for (int r = 0; r < u.count; ++r) {
        filtered.push_back(0);
        const std::uint8_t* row = &p.rows[p.row_bytes * static_cast<std::size_t>(u.first_row + r)];
        filtered.insert(filtered.end(), row, row + p.row_bytes);
      }
      out.resize(libdeflate_deflate_compress_bound(compressor, filtered.size()));
      bytes += libdeflate_deflate_compress(compressor, filtered.data(), filtered.size(), out.data(), out.size());
    }
  }
  libdeflate_free_compressor(compressor);
  report(state, p, bytes);
}

BENCHMARK(BM_LibspngOneThread)->ArgNames({"rgb"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnitCompressor)
    ->ArgNames({"rgb", "level", "strategy", "filter"})
    ->Args({0, 6, Z_DEFAULT_STRATEGY, 0})
    ->Args({0, 1, Z_DEFAULT_STRATEGY, 0})
    ->Args({0, 3, Z_DEFAULT_STRATEGY, 0})
    ->Args({0, 9, Z_DEFAULT_STRATEGY, 0})
    ->Args({0, 6, Z_RLE, 0})
    ->Args({1, 6, Z_DEFAULT_STRATEGY, 0})
    ->Args({1, 1, Z_DEFAULT_STRATEGY, 0})
    ->Args({1, 3, Z_DEFAULT_STRATEGY, 0})
    ->Args({1, 6, Z_RLE, 0})
    ->Args({1, 6, Z_FILTERED, 1})
    ->Args({1, 6, Z_FILTERED, 2})
    ->Args({1, 6, Z_FILTERED, 4})
    ->Args({1, 6, Z_RLE, 1})
    ->Args({1, 6, Z_RLE, 2})
    ->Args({1, 6, Z_RLE, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateUnits)->ArgNames({"rgb", "level"})->Args({0, 6})->Args({0, 1})->Args({1, 6})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
