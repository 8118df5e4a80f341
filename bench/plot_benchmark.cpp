// How long a whole biomorph picture takes on the headless display, against the same
// scan without key tests: the difference is what the ~250,000 key tests of a picture
// cost. Run: build/bench/plot_benchmark
#include <benchmark/benchmark.h>

#include "biomorph/plotter.h"
#include "display/headless/headless_display.h"
#include "pc/console.h"
#include "plot/plot.h"

namespace {

struct View {
  complex origin;
  float side;
};
const View kViews[5] = {{{-2, -2}, 4}, {{-3, -3}, 6}, {{-3, -3}, 6}, {{-1.5, -1.5}, 3}, {{-4, -4}, 8}};

keys::KeyScript one_enter() {
  std::string error;
  return *keys::KeyScript::parse("\n", error);
}

// A machine on the headless display, bound as the console, in graphics mode.
struct GraphicsMachine {
  display::HeadlessDisplay screen{one_enter(), {}};
  pc::Machine machine{screen};
  GraphicsMachine() {
    pc::bind(&machine);
    std::int16_t driver = 1, mode = 1;
    pc::initgraph(&driver, &mode, "");
  }
  ~GraphicsMachine() { pc::bind(nullptr); }
};

void BM_Picture(benchmark::State& state) {
  int formula = static_cast<int>(state.range(0));
  View view = kViews[formula - 1];
  for (auto _ : state) {
    GraphicsMachine pc_in_graphics;
    benchmark::DoNotOptimize(biomorph::generator(&formula, &view.origin, &view.side));
  }
}

void BM_PictureWithoutKeyTests(benchmark::State& state) {
  const int formula = static_cast<int>(state.range(0));
  const View view = kViews[formula - 1];
  for (auto _ : state) {
    GraphicsMachine pc_in_graphics;
    const float increment = plot::increment_per_count(view.side);
    for (int y_counter = 1; y_counter <= plot::kPictureSize; ++y_counter) {
      for (int x_counter = 1; x_counter <= plot::kPictureSize; ++x_counter) {
        const complex z = plot::start_value(view.origin, increment, x_counter, y_counter);
        pc::putpixel(x_counter + plot::kPictureLeft, plot::kPictureSize - y_counter,
                     biomorph::colour_without_key_tests(formula, z));
      }
    }
  }
}

BENCHMARK(BM_Picture)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureWithoutKeyTests)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
