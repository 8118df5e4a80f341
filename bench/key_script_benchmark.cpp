// How long a 100 MB key script takes to read, check and play through, and the most
// memory the heap held meanwhile, as a multiple of the script's size. Two scripts:
// typed text in lines, and one line of {Enter} keys. Run: build/bench/key_script_benchmark
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "keys/key_script.h"

namespace {

// The heap's bytes in use and their peak, counted by the replaced operator new below.
std::atomic<std::size_t> g_in_use{0};
std::atomic<std::size_t> g_peak{0};

constexpr std::size_t kScriptBytes = std::size_t{100} << 20;

std::string script_file(const std::string& unit) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("key-script-bench-" + std::to_string(getpid()) + ".txt");
  std::ofstream out(path, std::ios::binary);
  std::string block;
  while (block.size() < (1 << 16)) block += unit;
  for (std::size_t written = 0; written < kScriptBytes; written += block.size()) out << block;
  return path.string();
}

void BM_ReadKeyScript(benchmark::State& state, const std::string& unit) {
  const std::string path = script_file(unit);
  std::size_t items = 0;
  for (auto _ : state) {
    g_peak.store(g_in_use.load());
    const std::size_t before = g_in_use.load();
    std::string text, error;
    if (!keys::read_key_script(path, text, error)) state.SkipWithError(error.c_str());
    const std::size_t size = text.size();
    std::optional<keys::KeyScript> script = keys::KeyScript::parse(std::move(text), error);
    if (!script) state.SkipWithError(error.c_str());
    items = 0;
    while (script && script->next()) ++items;
    state.counters["peak_heap_per_script_byte"] =
        static_cast<double>(g_peak.load() - before) / static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(size));
  }
  state.counters["items"] = static_cast<double>(items);
  std::filesystem::remove(path);
}

BENCHMARK_CAPTURE(BM_ReadKeyScript, typed_lines, std::string("-2.5\n1e3\ny1\nqn\n"))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ReadKeyScript, enter_on_one_line, std::string("{Enter}"))->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Every allocation of the process is counted; sizes are kept in front of each block.
void* operator new(std::size_t size) {
  void* block = std::malloc(size + 16);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = g_in_use.fetch_add(size) + size;
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + 16;
}
// GCC takes the block for one from operator new; it came from malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - 16;
  g_in_use.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}
#pragma GCC diagnostic pop
void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

BENCHMARK_MAIN();
