// The programs as whole processes: the start-up of a session that ends at once (a
// headless session whose input is empty) against an empty C++ program, and a whole
// formula-1 session against the bare computation of its 22,500 pixels. Each iteration
// runs both processes of a pair, so that they are measured in the same conditions;
// the counters give both times and how they compare.
// Run: build/bench/startup_benchmark
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

// How long `argv` took, in milliseconds.
double run_process(std::vector<std::string> argv, const char* input) {
  return bench::run_process(std::move(argv), input) * 1000.0;
}

// The key script of a formula-1 session from -2 - 2i with side 4: the picture is
// drawn to its end, a key returns to the text screen, and "n" ends the program.
std::string formula_1_script() {
  char path[] = "/tmp/startup_benchmark_keys_XXXXXX";
  const int fd = mkstemp(path);
  const std::string keys = "-2\n-2\n4\ny1\nqn\n";
  if (fd < 0 || write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()) || close(fd) != 0) {
    std::fprintf(stderr, "startup_benchmark: cannot write the key script\n");
    std::exit(1);
  }
  return path;
}

void BM_StartUpAgainstEmptyProgram(benchmark::State& state) {
  double empty_ms = 0, session_ms = 0;
  for (auto _ : state) {
    empty_ms += run_process({EMPTY_PROGRAM}, "/dev/null");
    const double session = run_process({BIOMORPH_BIN, "--headless"}, "/dev/null");
    session_ms += session;
    state.SetIterationTime(session / 1000.0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["empty_ms"] = empty_ms / n;
  state.counters["session_ms"] = session_ms / n;
  state.counters["extra_ms"] = (session_ms - empty_ms) / n;
}

void BM_Formula1SessionAgainstBareComputation(benchmark::State& state) {
  const std::string keys = formula_1_script();
  double bare_ms = 0, session_ms = 0;
  for (auto _ : state) {
    bare_ms += run_process({BARE_FORMULA_1}, "/dev/null");
    const double session = run_process({BIOMORPH_BIN, "--headless", "--keys", keys}, "/dev/null");
    session_ms += session;
    state.SetIterationTime(session / 1000.0);
  }
  unlink(keys.c_str());
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bare_ms / n;
  state.counters["session_ms"] = session_ms / n;
  state.counters["ratio"] = session_ms / bare_ms;
}

BENCHMARK(BM_StartUpAgainstEmptyProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Formula1SessionAgainstBareComputation)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
