// How fast --render makes a picture, in Mpixel/s over a region of the kind the
// programs draw, for each formula (or colouring method): computing only (rows handed
// on in order, as a file's writer receives them) at 2048 x 2048 on one thread and on
// every core, both arithmetics, and end to end (render_file, the PNG written to a
// temporary file) beside computing on every core at 2048 and 8192. At the end a table
// gives the figures with the ratios the goals name, and the peak memory of the real
// binary at 16384 x 16384 against 1024 x 1024.
// Built once per program: build/bench/render_benchmark_biomorph, ..._radiolar. On a
// shared machine, pin it (taskset) and give the load beside the figures.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifdef RENDER_BENCH_RADIOLAR
#include "radiolar/render_rules.h"
#else
#include "biomorph/render_rules.h"
#endif
#include "render/fast_kernel.h"
#include "render/render.h"
#include "render/row_pipeline.h"
#include "render/usable_cores.h"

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

int all_threads() { return render::usable_cores(); }

struct Column {
  const char* name;
  int size;
  bool exact;
  bool all_threads;
  bool end_to_end;
};
const Column kColumns[] = {
    {"exact 1", 2048, true, false, false},      {"exact all", 2048, true, true, false},
    {"fast 1", 2048, false, false, false},      {"fast all", 2048, false, true, false},
    {"exact e2e", 2048, true, true, true},      {"fast e2e", 2048, false, true, true},
    {"8K exact all", 8192, true, true, false},  {"8K exact e2e", 8192, true, true, true},
    {"8K fast all", 8192, false, true, false},  {"8K fast e2e", 8192, false, true, true},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
enum { kExact1, kExactAll, kFast1, kFastAll, kExactE2e, kFastE2e, k8kExactAll, k8kExactE2e, k8kFastAll, k8kFastE2e };

// Mpixel/s by method and column, as measured: the table at the end.
std::map<std::pair<int, int>, double> g_rates;

bool compute_only(const render::Request& request, int threads, std::string& error) {
  const std::atomic<bool> stop{false};
  return render::compute_rows(
      request, kPlotter, threads,
      [](int, const std::uint8_t* row) {
        benchmark::DoNotOptimize(row[0]);
        return true;
      },
      stop, error);
}

bool end_to_end(const render::Request& request, std::string& error) {
  const int status = render::render_file(request, kPlotter);
  if (status != 0) error = "render_file ended with status " + std::to_string(status);
  std::filesystem::remove(request.path);
  return status == 0;
}

void BM_Render(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const Column& column = kColumns[state.range(1)];
  render::Request request;
  request.method = method;
  request.origin_x = kOrigin[0];
  request.origin_y = kOrigin[1];
  request.side = kSide;
  request.width = request.height = column.size;
  request.exact = column.exact;
  request.threads = column.all_threads ? all_threads() : 1;
  request.quiet = true;
  request.force = true;
  request.path = std::filesystem::temp_directory_path() / ("render-benchmark-" + std::to_string(getpid()) + ".png");
  double seconds = 0;
  long pixels = 0;
  for (auto _ : state) {
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool complete = column.end_to_end ? end_to_end(request, error) : compute_only(request, request.threads, error);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pixels += static_cast<long>(column.size) * column.size;
    if (!complete) state.SkipWithError(error.c_str());
  }
  state.SetLabel(column.name);
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(column.size) * column.size / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = request.threads;
  g_rates[{method, static_cast<int>(state.range(1))}] = static_cast<double>(pixels) / seconds / 1e6;
}

void columns(benchmark::internal::Benchmark* benchmark) {
  for (int method = 1; method <= kPlotter.methods; ++method) {
    for (int column = 0; column < kColumnCount; ++column) benchmark->Args({method, column});
  }
}
BENCHMARK(BM_Render)->Apply(columns)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The peak resident memory of the real binary rendering a size x size picture. A
// child's peak counts the memory its parent had when it forked, so this is measured
// before the benchmarks run.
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

struct PeakMemory {
  long small = 0;
  long large = 0;
};

void print_summary() {
  const int cores = all_threads();
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("\n%s, %s, %d threads for \"all\" and end to end (e2e), load average %.1f (Mpixel/s)\n",
              kPlotter.program, render::best_fast_row_target(), cores, load[0]);
  std::printf("%-8s", kPlotter.method_option);
  for (const Column& column : kColumns) std::printf(" %12s", column.name);
  std::printf(" %9s %9s %9s %9s\n", "fast all/", "exact all/", "8K fast", "8K exact");
  std::printf("%-8s", "");
  for (int i = 0; i < kColumnCount; ++i) std::printf(" %12s", "");
  std::printf(" %9s %9s %9s %9s\n", "fast 1", "exact 1", "e2e/all", "e2e/all");
  for (int method = 1; method <= kPlotter.methods; ++method) {
    const auto rate = [&](int column) { return g_rates[{method, column}]; };
    std::printf("%-8d", method);
    for (int column = 0; column < kColumnCount; ++column) std::printf(" %12.2f", rate(column));
    std::printf(" %9.1f %9.1f %9.2f %9.2f\n", rate(kFastAll) / rate(kFast1), rate(kExactAll) / rate(kExact1),
                rate(k8kFastE2e) / rate(k8kFastAll), rate(k8kExactE2e) / rate(k8kExactAll));
  }
  std::printf("goals: all / 1 >= 12 on an idle machine; 8K e2e / all >= 0.8\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const PeakMemory peak{peak_kilobytes(1024), peak_kilobytes(16384)};
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_rates.size() == static_cast<std::size_t>(kPlotter.methods) * kColumnCount) print_summary();
  std::printf("peak memory of %s --render: %ld KB at 1024 x 1024, %ld KB at 16384 x 16384 (%.2f times)\n",
              kPlotter.program, peak.small, peak.large,
              peak.small > 0 ? static_cast<double>(peak.large) / static_cast<double>(peak.small) : 0.0);
  return 0;
}
