// How much the window display adds to a key test (kbhit with no key waiting) and to a
// plotted pixel, against the headless display, on SDL's dummy video driver. The
// plotter tests the keyboard about 250,000 times a picture, so this must stay a few
// nanoseconds; events are pumped and frames presented only every few hundred calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "display/headless/headless_display.h"
#include "display/window/window_display.h"
#include "pc/machine.h"

namespace {

std::unique_ptr<display::WindowDisplay> open_window() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  display::WindowOptions options;
  options.require_desktop = false;
  std::string error;
  return display::WindowDisplay::open(options, error);
}

void start_graphics(pc::Machine& machine) {
  std::int16_t driver = 1;
  std::int16_t mode = 1;
  machine.initgraph(&driver, &mode, "");
}

void KeyTestHeadless(benchmark::State& state) {
  display::HeadlessDisplay screen({}, {});
  pc::Machine machine(screen);
  for (auto _ : state) benchmark::DoNotOptimize(machine.kbhit());
}
BENCHMARK(KeyTestHeadless);

// Opens the window and runs `body(machine)` with graphics on, or marks the benchmark
// skipped when no window can be opened.
template <class Body>
void with_window(benchmark::State& state, Body&& body) {
  auto screen = open_window();
  if (!screen) {
    state.SkipWithError("cannot open the window display");
    return;
  }
  pc::Machine machine(*screen);
  start_graphics(machine);
  body(machine);
  screen->shut_down(machine.screens());
}

void KeyTestWindow(benchmark::State& state) {
  with_window(state, [&](pc::Machine& machine) {
    for (auto _ : state) benchmark::DoNotOptimize(machine.kbhit());
  });
}
BENCHMARK(KeyTestWindow);

// Plotting changes the screen at every pixel, so every frame interval presents a frame.
void PlotWindow(benchmark::State& state) {
  with_window(state, [&](pc::Machine& machine) {
    int i = 0;
    for (auto _ : state) {
      machine.putpixel(51 + i % 150, i / 150 % 150, i & 3);
      benchmark::DoNotOptimize(machine.kbhit());
      ++i;
    }
  });
}
BENCHMARK(PlotWindow);

}  // namespace

BENCHMARK_MAIN();
