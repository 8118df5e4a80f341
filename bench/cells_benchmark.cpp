// How faithful character-cell pictures are: for the golden pictures of both programs,
// the share of the graphics screen's pixels that the cells show in their own colour, at
// the common terminal sizes and with each set of symbols (the labels, written as text,
// count as the black they stand on); and what mapping a screen onto cells costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "display/terminal/screen_frames.h"
#include "pc/graphics_screen.h"
#include "png_reading.h"

namespace {

using namespace display::terminal;

const char* const kPictures[] = {
    "biomorph-formula-1", "biomorph-formula-2", "biomorph-formula-3", "biomorph-formula-4",
    "biomorph-formula-5", "radiolar-method-1",  "radiolar-method-2",  "radiolar-method-3",
};

// A golden picture on a graphics screen; its labels are pixels only, so the text grid
// is blank and nothing counts as text.
bool load(const std::string& name, pc::GraphicsScreen& screen) {
  const auto image = testing_support::read_png(std::string(BIOMORPH_GOLDEN_FOLDER) + "/" + name + ".png");
  if (!image || image->width != pc::kGraphicsWidth || image->height != pc::kGraphicsHeight) return false;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const std::uint32_t rgb = image->pixels[static_cast<std::size_t>(y * image->width + x)];
      int colour = 0;
      for (int c = 0; c < 4; ++c) {
        if (pc::kPaletteRgb[static_cast<std::size_t>(c)] == rgb) colour = c;
      }
      screen.set_pixel(x, y, colour);
    }
  }
  return true;
}

void BM_OwnColourShare(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  const auto symbols = static_cast<SymbolSet>(state.range(2));
  const CellGeometry geometry = choose_cell_geometry(columns, rows, symbols);
  std::vector<double> shares;
  for (const char* name : kPictures) {
    pc::GraphicsScreen screen;
    if (!load(name, screen)) {
      state.SkipWithError((std::string("cannot read ") + name).c_str());
      return;
    }
    shares.push_back(own_colour_share(screen, geometry, map_cells(screen, geometry)));
  }
  pc::GraphicsScreen screen;
  load(kPictures[0], screen);
  for (auto _ : state) benchmark::DoNotOptimize(graphics_frame(screen, symbols, columns, rows));
  double sum = 0;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    state.counters[kPictures[i]] = shares[i];
    sum += shares[i];
  }
  state.counters["mean"] = sum / static_cast<double>(shares.size());
}
BENCHMARK(BM_OwnColourShare)
    ->ArgNames({"columns", "rows", "symbols"})
    ->ArgsProduct({{80}, {24}, {0, 1, 2}})
    ->ArgsProduct({{100}, {40}, {0, 1, 2}})
    ->ArgsProduct({{160}, {50}, {0, 1, 2}})
    ->ArgsProduct({{200}, {60}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
