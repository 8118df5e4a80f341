// How fast --render computes a picture, in Mpixel/s at 2048 x 2048 over a region of
// the kind the programs draw, for each formula (or colouring method) in four columns:
// exact on one thread, exact on every core, fast on one thread, fast on every core.
// At the end a table gives the figures with the two ratios the fast mode aims at, and
// the peak memory of the real binary at 16384 x 16384 against 1024 x 1024.
// Built once per program: build/bench/render_benchmark_biomorph, ..._radiolar.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#ifdef RENDER_BENCH_RADIOLAR
#include "radiolar/render_rules.h"
#else
#include "biomorph/render_rules.h"
#endif
#include "render/fast_kernel.h"
#include "render/row_pipeline.h"

namespace {

#ifdef RENDER_BENCH_RADIOLAR
const render::Plotter& kPlotter = radiolar::render_rules();
const double kOrigin[2] = {-1.6, -1.4};
const double kSide = 3.1;
#else
const render::Plotter& kPlotter = biomorph::render_rules();
const double kOrigin[2] = {-2.0, -2.0};
const double kSide = 4.0;
#endif
constexpr int kSize = 2048;

int all_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

// Mpixel/s by method and column, as measured: the table at the end.
std::map<std::pair<int, int>, double> g_rates;
const char* const kColumns[4] = {"exact, 1 thread", "exact, all", "fast, 1 thread", "fast, all"};

void BM_Render(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const int column = static_cast<int>(state.range(1));
  render::Request request;
  request.method = method;
  request.origin_x = kOrigin[0];
  request.origin_y = kOrigin[1];
  request.side = kSide;
  request.width = request.height = kSize;
  request.exact = column < 2;
  const int threads = column % 2 == 0 ? 1 : all_threads();
  const std::atomic<bool> stop{false};
  double seconds = 0;
  long pixels = 0;
  for (auto _ : state) {
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool complete = render::compute_rows(
        request, kPlotter, threads,
        [](int, const std::uint8_t* row) {
          benchmark::DoNotOptimize(row[0]);
          return true;
        },
        stop, error);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pixels += static_cast<long>(kSize) * kSize;
    if (!complete) state.SkipWithError(error.c_str());
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(kSize) * kSize / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = threads;
  g_rates[{method, column}] = static_cast<double>(pixels) / seconds / 1e6;
}

void columns(benchmark::internal::Benchmark* benchmark) {
  for (int method = 1; method <= kPlotter.methods; ++method) {
    for (int column = 0; column < 4; ++column) benchmark->Args({method, column});
  }
}
BENCHMARK(BM_Render)->Apply(columns)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The peak resident memory of the real binary rendering a size x size picture.
long peak_kilobytes(int size) {
  const std::string file = std::filesystem::temp_directory_path() /
                           ("render-benchmark-" + std::to_string(getpid()) + ".png");
  const pid_t child = fork();
  if (child == 0) {
    const std::string size_text = std::to_string(size);
    const std::string origin = std::to_string(kOrigin[0]) + "," + std::to_string(kOrigin[1]);
    const std::string side = std::to_string(kSide);
    execl(RENDER_BENCH_BINARY, RENDER_BENCH_BINARY, "--render", file.c_str(), "--force", "--quiet",
          (std::string("--") + kPlotter.method_option).c_str(), "2", "--origin", origin.c_str(), "--side", side.c_str(),
          "--size", size_text.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  std::filesystem::remove(file);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void print_summary() {
  const int cores = all_threads();
  std::printf("\n%s, %d x %d, %s, %d threads for \"all\" (Mpixel/s)\n", kPlotter.program, kSize, kSize,
              render::best_fast_row_target(), cores);
  std::printf("%-10s", kPlotter.method_option);
  for (const char* column : kColumns) std::printf(" %15s", column);
  std::printf(" %12s %12s\n", "fast all /", "fast all /");
  std::printf("%-10s %15s %15s %15s %15s %12s %12s\n", "", "", "", "", "", "exact 1", "fast 1");
  for (int method = 1; method <= kPlotter.methods; ++method) {
    std::printf("%-10d", method);
    for (int column = 0; column < 4; ++column) std::printf(" %15.2f", g_rates[{method, column}]);
    std::printf(" %12.1f %12.1f\n", g_rates[{method, 3}] / g_rates[{method, 0}], g_rates[{method, 3}] / g_rates[{method, 2}]);
  }
  std::printf("goals: fast all / exact 1 >= %.1f (0.8 x cores x 4) for formulas 2, 3 and 5; fast all / fast 1 >= %.1f\n",
              0.8 * cores * 4, 0.8 * cores);
  const long small = peak_kilobytes(1024);
  const long large = peak_kilobytes(16384);
  std::printf("peak memory of %s --render: %ld KB at 1024 x 1024, %ld KB at 16384 x 16384 (%.2f times; goal <= 2)\n",
              kPlotter.program, small, large, small > 0 ? static_cast<double>(large) / static_cast<double>(small) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_rates.size() == static_cast<std::size_t>(kPlotter.methods) * 4) print_summary();
  return 0;
}
